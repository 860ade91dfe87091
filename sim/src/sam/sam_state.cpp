/*
 * Chooses keys for authentications, counts their use, and hands out a channel's chaining value
 * once.
 */
#include "sam/sam_state.h"

#include "sam/sam_status.h"

namespace sim {

CipherBlock SamChannel::TakeIv() {
  const CipherBlock taken = iv;
  iv = {};
  return taken;
}

SamKeyChoice SamState::ChooseKey(uint8_t number, uint8_t version, uint8_t use) {
  const SamKeyEntry* entry = KeyEntry(number);
  if (!entry) return {kSwNotFound};
  const auto key = entry->KeyOfVersion(version);
  if (!key) return {kSwNotFound};
  if ((entry->set & use) == 0) return {kSwSecurityStatus};
  // A counter number of 16 or more, FFh included, finds no counter and so sets no limit.
  if (const SamKucEntry* kuc = KucEntry(entry->kucNumber); kuc && kuc->current >= kuc->limit) {
    return {kSwConditionsOfUse};
  }
  return {kSwOk, *key};
}

void SamState::CountUse(uint8_t number) {
  // The index is unchecked: number must be below 128, as it is after ChooseKey succeeded.
  if (SamKucEntry* kuc = KucEntry(keys_[number].kucNumber)) ++kuc->current;
}

}  // namespace sim
