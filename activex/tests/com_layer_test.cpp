// The COM-style layer: reference counting, connection points, VARIANT
// conversions and Invoke's argument handling over a member table.
#include <gtest/gtest.h>

#include <array>

#include "quillon/com/class_factory.h"
#include "quillon/com/connection_point.h"
#include "quillon/com/dispatch_members.h"

namespace {

constexpr std::array<VARTYPE, 2> kTwoTexts{VT_BSTR, VT_BSTR};
constexpr std::array<VARTYPE, 1> kOneBool{VT_BOOL};
constexpr std::array<DispatchMember, 3> kMembers{{
    {"Port", 300, MemberKind::kProperty, {}, VT_UI2},
    {"run", 500, MemberKind::kMethod, kTwoTexts, VT_EMPTY},
    {"enable", 501, MemberKind::kMethod, kOneBool, VT_I4},
}};

// Counts its references and records the last event it was sent.
class Sink final : public IDispatch {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = this;
      // The pointer handed out carries its own reference, which the caller has to release.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  // Unlike a usual COM object, the sink does not delete itself at zero: the test keeps it on the
  // stack and reads the count after the release.
  ULONG Release() override { return --references; }
  HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const char* const*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 uint32_t*) override {
    lastEvent = id;
    // rgvarg holds the last argument first, so it is walked from the end: with two arguments,
    // index 1 is stored before index 0. The type tag is not looked at, so events sent here must
    // carry text arguments.
    for (uint32_t i = params->cArgs; i > 0; --i) arguments.push_back(params->rgvarg[i - 1].bstrVal);
    return S_OK;
  }
  // Starts at 1 for the test's own hold, so a connected sink shows 2 and a disconnected one 1
  // again.
  ULONG references = 1;
  DISPID lastEvent = 0;
  std::vector<std::string> arguments;
};

// An object for the class factory: counts how many exist.
class Counted final : public ReferenceCounted<IUnknown> {
 public:
  // Static, so it can still be read after the last object has deleted itself.
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() { --alive; }
  HRESULT QueryInterface(const IID& iid, void** object) override {
    // Only IUnknown is offered; the factory test relies on IID_IDispatch being refused here.
    return QueryOffered(iid, object, {{IID_IUnknown, this}});
  }
};

// An object with two interfaces sharing one reference count.
class TwoFaced final : public ReferenceCounted<IObjectWithSite, ITimerSink> {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    // The casts matter: the two bases lie at different addresses inside the object, and a bare
    // this stored as a void pointer would be wrong for one of them. IID_IUnknown is not listed,
    // and the identity test expects the first entry's pointer for it, so the order of the entries
    // counts.
    return QueryOffered(iid, object,
                        {{IID_IObjectWithSite, static_cast<IObjectWithSite*>(this)},
                         {IID_ITimerSink, static_cast<ITimerSink*>(this)}});
  }
  HRESULT SetSite(IUnknown*) override { return S_OK; }
  HRESULT GetSite(const IID&, void**) override { return E_NOTIMPL; }
  void OnTimer(uint32_t) override {}
};

// Wraps the arguments in a DISPPARAMS and runs PrepareMemberCall against kMembers. The vector is
// taken by value, which gives a writable array that lives until the call returns.
HRESULT Prepare(DISPID id, uint16_t flags, std::vector<VARIANT> reversed, MemberCall& call, uint32_t& error,
                bool put = false) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = static_cast<uint32_t>(reversed.size());
  // COM marks the new value of a property put as one named argument, DISPID_PROPERTYPUT. Setting
  // put for a method call is how the table provokes the refusal of named arguments.
  if (put) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  return PrepareMemberCall(kMembers, id, flags, &params, call, &error);
}

TEST(ClassFactoryTest, CreatedObjectsLiveUntilTheirLastRelease) {
  auto* factory = new ClassFactory<Counted>();
  // No Counted exists yet, so it is the factory alone that holds the module lock.
  EXPECT_FALSE(ModuleLock::Unlocked());
  IUnknown* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(Counted::alive, 1);
  object->AddRef();
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(Counted::alive, 0);
  // A non-null start value shows that the refused call really writes null, rather than leaving the
  // pointer as it was.
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
  // A refused creation must not leave an object behind that nobody has a pointer to.
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(factory->CreateInstance(object, IID_IUnknown, &refused), CLASS_E_NOAGGREGATION);
  // The created objects are gone by now, so this release is the one that opens the module lock.
  factory->Release();
  EXPECT_TRUE(ModuleLock::Unlocked());
}

TEST(ReferenceCountedTest, OffersEachInterfaceOneIdentityAndOneCount) {
  auto* object = new TwoFaced();
  void* site = nullptr;
  void* timer = nullptr;
  void* identity = nullptr;
  void* again = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IObjectWithSite, &site), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_ITimerSink, &timer), S_OK);
  // COM compares objects by their IUnknown pointer, so asking through either interface has to give
  // the same address.
  ASSERT_EQ(static_cast<ITimerSink*>(timer)->QueryInterface(IID_IUnknown, &identity), S_OK);
  ASSERT_EQ(static_cast<IObjectWithSite*>(site)->QueryInterface(IID_IUnknown, &again), S_OK);
  EXPECT_EQ(site, static_cast<IObjectWithSite*>(object));
  EXPECT_EQ(timer, static_cast<ITimerSink*>(object));
  EXPECT_EQ(identity, site);
  EXPECT_EQ(again, identity);
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IDispatch, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
  // A null out pointer is refused even for an offered interface, and adds no reference, as the
  // counts below confirm.
  EXPECT_EQ(object->QueryInterface(IID_ITimerSink, nullptr), E_POINTER);
  // Five references now: the creator's and the four handed out above.
  EXPECT_EQ(static_cast<ITimerSink*>(timer)->Release(), 4u);
  EXPECT_EQ(static_cast<IObjectWithSite*>(site)->Release(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(static_cast<IUnknown*>(identity)->Release(), 1u);
  // The fifth release, through yet another pointer, reaches zero and deletes the object; none of
  // the five pointers may be used afterwards.
  EXPECT_EQ(static_cast<IUnknown*>(again)->Release(), 0u);
}

TEST(ConnectionPointTest, AdviseHoldsTheSinkAndUnadviseReleasesIt) {
  Counted owner;
  ConnectionPoint point(&owner, IID_IDispatch);
  Sink sink;
  uint32_t cookie = 0;
  ASSERT_EQ(point.Advise(&sink, &cookie), S_OK);
  EXPECT_EQ(sink.references, 2u);
  // Listed in natural order. Sink reads its array backwards and still gets CrdState before 5, so
  // Fire has to reverse the arguments on the way.
  const std::array<VARIANT, 2> arguments{VARIANT::Bstr("CrdState"), VARIANT::Bstr("5")};
  point.Fire(700, arguments);
  EXPECT_EQ(sink.lastEvent, 700);
  EXPECT_EQ(sink.arguments, (std::vector<std::string>{"CrdState", "5"}));
  // Whatever references Fire takes on the sink during the call must be given back by the time it
  // returns.
  EXPECT_EQ(sink.references, 2u);
  EXPECT_EQ(point.Unadvise(cookie), S_OK);
  EXPECT_EQ(sink.references, 1u);
  // A cookie is good for one Unadvise; the second finds no connection and must not release the
  // sink again.
  EXPECT_EQ(point.Unadvise(cookie), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(point.Advise(&sink, &cookie), S_OK);
  // Drops the connection without its cookie, yet must release the sink just as Unadvise does.
  point.DisconnectAll();
  EXPECT_EQ(sink.references, 1u);
}

// One conversion to try. expected is compared only when result is a success code, so failing rows
// leave it empty.
struct ConversionCase {
  VARIANT source;
  VARTYPE target;
  HRESULT result;
  VARIANT expected;
};

class VariantConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(VariantConversionTest, Converts) {
  const ConversionCase& c = GetParam();
  VARIANT converted;
  EXPECT_EQ(VariantChangeType(converted, c.source, c.target), c.result);
  if (SUCCEEDED(c.result)) {
    EXPECT_TRUE(converted == c.expected);
  }
}

// The rows sit on the edges: 65535 is the largest VT_UI2, so 65536 and -1 both overflow. True
// becomes -1 because that is VARIANT_TRUE, while any non-zero number such as 2 becomes true. An
// empty VARIANT turns into empty text, but Null is a type mismatch.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantConversionTest,
    ::testing::Values(ConversionCase{VARIANT::I4(5), VT_UI2, S_OK, VARIANT::UI2(5)},
                      ConversionCase{VARIANT::I4(65536), VT_UI2, DISP_E_OVERFLOW, {}},
                      ConversionCase{VARIANT::I4(-1), VT_UI2, DISP_E_OVERFLOW, {}},
                      ConversionCase{VARIANT::Bstr("24"), VT_UI2, S_OK, VARIANT::UI2(24)},
                      ConversionCase{VARIANT::Bstr("COM5"), VT_UI2, DISP_E_TYPEMISMATCH, {}},
                      ConversionCase{VARIANT::I4(0), VT_BOOL, S_OK, VARIANT::Bool(false)},
                      ConversionCase{VARIANT::I4(2), VT_BOOL, S_OK, VARIANT::Bool(true)},
                      ConversionCase{VARIANT::Bool(true), VT_I4, S_OK, VARIANT::I4(-1)},
                      ConversionCase{VARIANT::I4(42), VT_BSTR, S_OK, VARIANT::Bstr("42")},
                      ConversionCase{VARIANT::R8(2.5), VT_I4, S_OK, VARIANT::I4(2)},
                      ConversionCase{VARIANT::Null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
                      ConversionCase{VARIANT(), VT_BSTR, S_OK, VARIANT::Bstr("")}));

TEST(InvokeArgumentsTest, ArgumentsArriveInNaturalOrderWithTheirDeclaredTypes) {
  MemberCall call;
  uint32_t error = 99;
  // Reversed input: "write" is the first argument and 7 the second. The member declares two texts,
  // so the number arrives as "7".
  ASSERT_EQ(Prepare(500, DISPATCH_METHOD, {VARIANT::I4(7), VARIANT::Bstr("write")}, call, error), S_OK);
  ASSERT_EQ(call.arguments.size(), 2u);
  EXPECT_EQ(call.arguments[0].bstrVal, "write");
  EXPECT_EQ(call.arguments[1].bstrVal, "7");
  // Both flags are set, as script engines commonly do for a call whose result may be used; the
  // method must still be found.
  ASSERT_EQ(Prepare(501, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {VARIANT::I4(1)}, call, error), S_OK);
  EXPECT_EQ(call.arguments[0].vt, VT_BOOL);
  ASSERT_EQ(Prepare(300, DISPATCH_PROPERTYPUT, {VARIANT::I4(5)}, call, error, true), S_OK);
  EXPECT_TRUE(call.propertyPut);
  EXPECT_EQ(call.arguments[0].uiVal, 5);
}

struct RefusedCall {
  const char* name;
  DISPID id;
  uint16_t flags;
  std::vector<VARIANT> reversed;
  bool put;
  HRESULT result;
  uint32_t argumentError;  // 99: not set
};

class InvokeRefusalTest : public ::testing::TestWithParam<RefusedCall> {};

TEST_P(InvokeRefusalTest, IsRefusedWithItsHresult) {
  const RefusedCall& c = GetParam();
  MemberCall call;
  // 99 is a marker: if it survives the call, no argument was blamed.
  uint32_t error = 99;
  EXPECT_EQ(Prepare(c.id, c.flags, c.reversed, call, error, c.put), c.result);
  EXPECT_EQ(error, c.argumentError);
}

// The last column is an index into the reversed array, not the natural position: in {"x", Null}
// the Null is the first natural argument but has index 1, so 1 is reported. Refusals that concern
// the call as a whole, such as a wrong count, leave the 99. 70000 overflows because the port is a
// VT_UI2.
INSTANTIATE_TEST_SUITE_P(
    Table, InvokeRefusalTest,
    ::testing::Values(
        RefusedCall{"UnknownId", 999, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND, 99},
        RefusedCall{"TooFew", 500, DISPATCH_METHOD, {VARIANT::Bstr("read")}, false, DISP_E_BADPARAMCOUNT, 99},
        RefusedCall{"TooMany", 501, DISPATCH_METHOD, {VARIANT::I4(1), VARIANT::I4(2)}, false, DISP_E_BADPARAMCOUNT, 99},
        RefusedCall{"SecondArgumentMismatch", 500, DISPATCH_METHOD, {VARIANT::Bstr("x"), VARIANT::Null()}, false,
                    DISP_E_TYPEMISMATCH, 1},
        RefusedCall{"MissingArgument", 501, DISPATCH_METHOD, {VARIANT::Missing()}, false, DISP_E_PARAMNOTOPTIONAL, 0},
        RefusedCall{"PutOfAMethod", 500, DISPATCH_PROPERTYPUT, {VARIANT::I4(1)}, true, DISP_E_MEMBERNOTFOUND, 99},
        RefusedCall{"PutWithoutValue", 300, DISPATCH_PROPERTYPUT, {}, true, DISP_E_BADPARAMCOUNT, 99},
        RefusedCall{"PortOverflow", 300, DISPATCH_PROPERTYPUT, {VARIANT::I4(70000)}, true, DISP_E_OVERFLOW, 0},
        RefusedCall{"NamedArgumentsOnAMethod", 500, DISPATCH_METHOD, {VARIANT::Bstr("a"), VARIANT::Bstr("b")}, true,
                    DISP_E_NONAMEDARGS, 99}),
    [](const ::testing::TestParamInfo<RefusedCall>& info) { return std::string(info.param.name); });

TEST(InvokeArgumentsTest, NamesAreFoundWithoutRegardToCase) {
  const char* names[] = {"ENABLE"};
  DISPID id = 0;
  EXPECT_EQ(FindMemberIds(kMembers, names, 1, &id), S_OK);
  EXPECT_EQ(id, 501);
  // One letter longer than a known name, so a match on the beginning alone would be caught. The id
  // must also be overwritten, since it still holds 501.
  const char* unknown[] = {"enabled"};
  EXPECT_EQ(FindMemberIds(kMembers, unknown, 1, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(GuidTest, TextRoundTrip) {
  const std::string text = GuidToString(CATID_SafeForScripting);
  EXPECT_EQ(text, "{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
  EXPECT_EQ(GuidFromString(text), CATID_SafeForScripting);
  // Lower-case digits are accepted, but the braces are required and G is no hexadecimal digit, as
  // the next two checks show.
  EXPECT_EQ(GuidFromString("{7dd95801-9882-11cf-9fa9-00aa006c42c4}"), CATID_SafeForScripting);
  EXPECT_FALSE(GuidFromString("7DD95801-9882-11CF-9FA9-00AA006C42C4"));
  EXPECT_FALSE(GuidFromString("{7DD95801-9882-11CF-9FA9-00AA006C42CG}"));
}

}  // namespace
