// The driver in a real, privately started pcscd, seen through pcsc-lite.
#include <gtest/gtest.h>
#include <reader.h>
#include <winscard.h>

#include "private_pcscd.h"

namespace {

// Gives each test its own pcscd and client context. A skip in SetUp leaves the test body out but
// still runs TearDown, so the context may be 0 there. TearDown releases it while pcscd is still
// running, because the fixture's members are destroyed later.
class PrivatePcscdTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = pcsctest::PrivatePcscd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    pcscd = std::make_unique<pcsctest::PrivatePcscd>();
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), SCARD_S_SUCCESS);
  }
  void TearDown() override {
    if (context) SCardReleaseContext(context);
  }

  // EXPECT_EQ does not stop the test, so a failed connect hands back 0 after recording the
  // failure.
  SCARDHANDLE Connect(DWORD share, DWORD protocols) {
    SCARDHANDLE card = 0;
    DWORD active = 0;
    EXPECT_EQ(SCardConnect(context, pcscd->ReaderName().c_str(), share, protocols, &card, &active), SCARD_S_SUCCESS);
    return card;
  }

  std::unique_ptr<pcsctest::PrivatePcscd> pcscd;
  SCARDCONTEXT context = 0;
};

TEST_F(PrivatePcscdTest, DirectConnectionAnswersControlCodesWithoutACard) {
  // Direct sharing with no protocol connects to the reader itself, so the slot may be empty.
  const SCARDHANDLE card = Connect(SCARD_SHARE_DIRECT, 0);
  char id[1026] = {};
  DWORD length = 0;
  ASSERT_EQ(SCardControl(card, SCARD_CTL_CODE(2048), nullptr, 0, id, sizeof id, &length), SCARD_S_SUCCESS);
  EXPECT_STREQ(id, "TWS-PCSC-0001");
  // 2000 bytes exceed the 1026-byte buffer, so the simulated reader must report the shortage
  // through pcscd.
  pcscd->Control("device-id-fill 2000");
  EXPECT_EQ(SCardControl(card, SCARD_CTL_CODE(2048), nullptr, 0, id, sizeof id, &length),
            static_cast<LONG>(SCARD_E_INSUFFICIENT_BUFFER));
  SCardDisconnect(card, SCARD_LEAVE_CARD);
}

TEST_F(PrivatePcscdTest, CardsComeAndGoWhilePcscdRuns) {
  pcscd->Insert("t1");
  SCARDHANDLE card = Connect(SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1);
  const BYTE getUid[] = {0xFF, 0xCA, 0x00, 0x00, 0x00};
  BYTE response[64];
  DWORD length = sizeof response;
  ASSERT_EQ(SCardTransmit(card, SCARD_PCI_T1, getUid, sizeof getUid, nullptr, response, &length), SCARD_S_SUCCESS);
  // Four UID bytes and the status 90 00.
  EXPECT_EQ(length, 6u);
  pcscd->Remove();
  length = sizeof response;
  // Only failure is required; the exact error code is left open.
  EXPECT_NE(SCardTransmit(card, SCARD_PCI_T1, getUid, sizeof getUid, nullptr, response, &length), SCARD_S_SUCCESS);
  SCardDisconnect(card, SCARD_LEAVE_CARD);

  pcscd->Insert("inverse");
  card = Connect(SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1);
  BYTE atr[40];
  DWORD atrLength = sizeof atr, state = 0, protocol = 0;
  char name[200];
  DWORD nameLength = sizeof name;
  ASSERT_EQ(SCardStatus(card, name, &nameLength, &state, &protocol, atr, &atrLength), SCARD_S_SUCCESS);
  EXPECT_EQ(atr[0], 0x3F);
  // Both protocols were offered, but the answer to reset of this card allows only T=0.
  EXPECT_EQ(protocol, static_cast<DWORD>(SCARD_PROTOCOL_T0));
  SCardDisconnect(card, SCARD_RESET_CARD);
}

}  // namespace
