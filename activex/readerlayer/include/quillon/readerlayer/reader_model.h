// The model of an identified reader: its family profile bound to the
// channel it is reached through (not owned), with the version text, device
// ID and station ID. It turns named commands into the family's wire
// commands and sends them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillon/readerlayer/comm_channel.h"
#include "quillon/readerlayer/family_profile.h"

namespace quillon {

// Line settings of a reader: rate, protocol (0 ASCII, 1 binary), station ID.
struct ReaderCommSettings {
  int32_t baudRate = 9600;
  uint8_t protocol = 0;
  uint8_t station = 1;
};

class ReaderModel {
 public:
  ReaderModel(const FamilyProfile& family, CommChannel& channel, std::string versionText, uint8_t station);

  // Name and data (text in the ASCII protocol, bytes in the binary one)
  // into the family's wire command and data; a name outside the catalogue
  // stays as it is; an unsupported one becomes empty.
  void Translate(std::string& name, std::vector<uint8_t>& data) const;
  // Writes the settings into the reader's registers and resets it.
  void ApplyCommSettings(const ReaderCommSettings& settings);
  // Reads the station ID and the device ID after identification.
  void Initialise();
  // Translates and sends; the bytes written (0: nothing sent).
  int Send(std::string_view command, std::span<const uint8_t> data);
  std::optional<std::vector<uint8_t>> Receive() { return ReceiveTimeout(channel_.replyTimeoutMs); }
  std::optional<std::vector<uint8_t>> ReceiveTimeout(int32_t timeoutMs);

  const FamilyProfile& Family() const { return family_; }
  CommChannel& Channel() const { return channel_; }
  const std::string& VersionText() const { return versionText_; }
  const std::string& DeviceIdText() const { return deviceIdText_; }
  uint8_t station;

 private:
  std::optional<std::vector<uint8_t>> Exchange(std::string_view command, std::span<const uint8_t> data);
  uint8_t ReadRegister(uint8_t address);
  void WriteRegister(uint8_t address, uint8_t value);
  // The register's value from a reply (two hex characters, or one byte).
  uint8_t RegisterValue(const std::optional<std::vector<uint8_t>>& reply) const;
  std::vector<uint8_t> RegisterData(std::span<const uint8_t> bytes) const;

  const FamilyProfile& family_;
  CommChannel& channel_;
  std::string versionText_;
  std::string deviceIdText_ = "N/A";
};

}  // namespace quillon
