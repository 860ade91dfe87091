// The control in-process: its interfaces and references, its type
// information, the error codes of the reader's replies.
#include <gtest/gtest.h>

#include "card_error_codes.h"
#include "quillon/com/module_lock.h"
#include "quillon_ctrl.h"

namespace quillon {
namespace {

// Drives the control directly, with no host and no reader: references and interfaces first, then
// type information and calls by name, then the status after commands that cannot succeed. The
// tests create the control with new and own that first reference, so each one ends by releasing
// it. The module lock is expected to open again once the last reference is gone. A separate table
// checks how reader replies become error codes.
TEST(ControlTest, EveryInterfaceCountsOnTheSameObject) {
  auto* control = new CQuillonCtrl();
  IUnknown* unknown = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  for (const IID& iid : {IID_IDispatch, DIID__DQuillon, IID_IConnectionPointContainer, IID_IObjectWithSite,
                         IID_ITimerSink, IID_ISpecifyPropertyPages, IID_IProvideEventTypeInfo}) {
    IUnknown* other = nullptr;
    ASSERT_EQ(unknown->QueryInterface(iid, reinterpret_cast<void**>(&other)), S_OK);
    // Two references remain after each round: the creator's and the one in unknown. A higher
    // number would mean an interface keeps a count of its own.
    EXPECT_EQ(other->Release(), 2u);
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // Checked while the control still lives; only after the last release below may the lock be open.
  EXPECT_FALSE(ModuleLock::Unlocked());
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(control->Release(), 0u);
  EXPECT_TRUE(ModuleLock::Unlocked());
}

TEST(ControlTest, TypeInformationDescribesThreeMembersAndEveryMemberAnswersByName) {
  auto* control = new CQuillonCtrl();
  ITypeInfo* typeInfo = nullptr;
  ASSERT_EQ(control->GetTypeInfo(0, kLocaleEnglishUs, &typeInfo), S_OK);
  TYPEATTR attributes;
  typeInfo->GetTypeAttr(&attributes);
  // The type information covers fewer members than the control answers to: getStatus is not found
  // in it below, yet it can be invoked by name.
  EXPECT_EQ(attributes.functionCount, 3);
  std::string name, help;
  typeInfo->GetDocumentation(kDispidCommPort, &name, &help);
  EXPECT_EQ(help, "property CommPort");
  // DISPID_UNKNOWN asks for the documentation of the interface itself instead of one of its
  // members.
  typeInfo->GetDocumentation(DISPID_UNKNOWN, &name, &help);
  EXPECT_EQ(name, "_DQuillon");
  EXPECT_EQ(help, "Dispatchschnittstelle f\u00fcr Quillon Control");
  EXPECT_EQ(typeInfo->GetDocumentation(kDispidGetStatus, &name, &help), TYPE_E_ELEMENTNOTFOUND);
  typeInfo->Release();
  VARIANT status;
  EXPECT_EQ(InvokeByName(control, "getStatus", DISPATCH_METHOD, {}, &status), S_OK);
  EXPECT_TRUE(status == VARIANT::I4(kStatusCreated));
  VARIANT active;
  // Written in capitals to show that calls by name ignore case.
  EXPECT_EQ(InvokeByName(control, "ISACTIVE", DISPATCH_METHOD, {}, &active), S_OK);
  EXPECT_TRUE(active == VARIANT::Bool(false));
  control->Release();
}

TEST(ControlTest, WithoutReaderCommandsDoNothingAndPort25FailsAtOnce) {
  auto* control = new CQuillonCtrl();
  control->ExecCommand("read", "");
  EXPECT_EQ(control->GetStatus(), kStatusCreated);
  // With port 25 the activation fails within the call itself, so the status can be read straight
  // away without waiting.
  control->SetCommPort(25);
  control->SetReaderActive(true);
  EXPECT_EQ(control->GetStatus(), kStatusError);
  EXPECT_FALSE(control->IsActive());
  control->Release();
}

// A reader reply, the code to fall back on, and the code expected.
struct ReplyCode {
  const char* reply;
  int defaultCode;
  int code;
};

class ErrorCodeOfTest : public ::testing::TestWithParam<ReplyCode> {};

TEST_P(ErrorCodeOfTest, LetterOrDefault) {
  EXPECT_EQ(ErrorCodeOf(GetParam().reply, GetParam().defaultCode), GetParam().code);
}

// The letters F, N, O, R and X give 1 to 5 whatever the default is. Other replies, the empty one
// included, give the default, seen here as 8 for kErrorReadBlock, 7 for kErrorWriteBlock and 9 for
// kErrorSelect. Case counts: "f" is not "F" and falls back to 9.
INSTANTIATE_TEST_SUITE_P(Table, ErrorCodeOfTest,
                         ::testing::Values(ReplyCode{"F", kErrorReadBlock, 1}, ReplyCode{"N", kErrorSelect, 2},
                                           ReplyCode{"O", kErrorWriteBlock, 3}, ReplyCode{"R", kErrorSelect, 4},
                                           ReplyCode{"X", kErrorSelect, 5}, ReplyCode{"", kErrorReadBlock, 8},
                                           ReplyCode{"?", kErrorWriteBlock, 7}, ReplyCode{"4A3B2C1D", kErrorSelect, 9},
                                           ReplyCode{"f", kErrorSelect, 9}));

}  // namespace
}  // namespace quillon
