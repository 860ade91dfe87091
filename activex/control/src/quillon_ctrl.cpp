/*
 * Runs a card reader for a host: it finds the reader, reads and writes cards, and reports progress
 * through events. SetReaderActive searches the ports and starts a periodic timer; on each tick
 * status_ decides what to do: look for a card, watch for its removal, reset the reader, or count
 * down towards a reset. ExecCommand starts the read and write cycles directly. The cycles share
 * cardUid_, the card read last, which a write must find again. channel_ and reader_ are set and
 * cleared together, and a null reader_ means inactive.
 */
#include "quillon_ctrl.h"

#include <array>
#include <cstdio>

#include "quillon/com/module_lock.h"
#include "quillon/com/type_library.h"
#include "card_error_codes.h"
#include "quillon_type_library.h"

namespace quillon {

namespace {

constexpr uint32_t kCycleTimerId = 1000;
constexpr uint32_t kCyclePeriodMs = 1000;
constexpr int32_t kErrorCountdownMs = 3000;
constexpr uint16_t kFirstSearchedPort = 3;
constexpr uint16_t kLastSearchedPort = 24;
constexpr uint8_t kAnyStation = 0xFF;
constexpr size_t kUidLength = 16;
constexpr size_t kDeliveredLength = 48;
constexpr size_t kBlockTextLength = 8;
constexpr int kFirstDataBlock = 7;
constexpr int kLastBlock = 0xFF;

constexpr std::array<VARTYPE, 1> kSetReaderActiveParams{VT_BOOL};
constexpr std::array<VARTYPE, 2> kExecCommandParams{VT_BSTR, VT_BSTR};

// The dispatch map of _DQuillon.
constexpr std::array<DispatchMember, 5> kMembers{{
    {"CommPort", kDispidCommPort, MemberKind::kProperty, {}, VT_UI2},
    {"setReaderActive", kDispidSetReaderActive, MemberKind::kMethod, kSetReaderActiveParams, VT_EMPTY},
    {"execCommand", kDispidExecCommand, MemberKind::kMethod, kExecCommandParams, VT_EMPTY},
    {"isActive", kDispidIsActive, MemberKind::kMethod, {}, VT_BOOL},
    {"getStatus", kDispidGetStatus, MemberKind::kMethod, {}, VT_I4},
}};

// Gives two uppercase hex digits: 7 becomes "07" and 255 becomes "FF". The callers keep block at
// or below kLastBlock, so the text stays two characters long.
std::string BlockText(int block) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", block);
  return text;
}

// Each character of the text narrowed to one byte (the low byte of its
// code point), as the reader takes one byte per character.
std::string NarrowedCharacters(std::string_view text) {
  std::string narrowed;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 sequence tells its length; a stray continuation byte counts as a
    // character of its own.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte: 1Fh, 0Fh or 07h for two, three or four
    // bytes. C3 A9 gives E9h, which is kept whole; E2 82 AC gives 20ACh, which is narrowed to ACh.
    uint32_t codePoint = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    // The bounds test lets a sequence cut off at the end of the text use just the bytes that are
    // there.
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      codePoint = codePoint << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    narrowed += static_cast<char>(codePoint & 0xFF);
    i += length;
  }
  return narrowed;
}

}  // namespace

// The cast picks one of several IUnknown bases, the same one that QueryInterface hands out as the
// identity. The module lock taken here is returned in the destructor.
CQuillonCtrl::CQuillonCtrl() : events_(static_cast<IDispatch*>(this), DIID__DQuillonEvents) { ModuleLock::Lock(); }

CQuillonCtrl::~CQuillonCtrl() {
  // The timer is stopped first because KillTimer reaches the timer service through site_, which is
  // released further down.
  KillTimer();
  events_.DisconnectAll();
  CloseReader();
  if (site_) site_->Release();
  ModuleLock::Unlock();
}

HRESULT CQuillonCtrl::QueryInterface(const IID& iid, void** object) {
  // The IDispatch pointer leads the list, which makes it the answer for IUnknown. It also serves
  // DIID__DQuillon, since a dispatch interface is called through Invoke.
  IDispatch* dispatch = this;
  return QueryOffered(iid, object,
                      {{IID_IDispatch, dispatch},
                       {DIID__DQuillon, dispatch},
                       {IID_IConnectionPointContainer, static_cast<IConnectionPointContainer*>(this)},
                       {IID_IObjectWithSite, static_cast<IObjectWithSite*>(this)},
                       {IID_ITimerSink, static_cast<ITimerSink*>(this)},
                       {IID_ISpecifyPropertyPages, static_cast<ISpecifyPropertyPages*>(this)},
                       {IID_IProvideEventTypeInfo, static_cast<IProvideEventTypeInfo*>(this)}});
}

HRESULT CQuillonCtrl::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CQuillonCtrl::GetTypeInfo(uint32_t index, LCID, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  *typeInfo = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  const TypeLibraryDescription& library = QuillonTypeLibrary();
  *typeInfo = CreateTypeInfo(*FindType(library, DIID__DQuillon), library.majorVersion, library.minorVersion);
  return S_OK;
}

HRESULT CQuillonCtrl::GetEventTypeInfo(ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  const TypeLibraryDescription& library = QuillonTypeLibrary();
  *typeInfo = CreateTypeInfo(*FindType(library, DIID__DQuillonEvents), library.majorVersion, library.minorVersion);
  return S_OK;
}

HRESULT CQuillonCtrl::GetIDsOfNames(const IID&, const char* const* names, uint32_t count, LCID, DISPID* ids) {
  return FindMemberIds(kMembers, names, count, ids);
}

HRESULT CQuillonCtrl::Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, uint32_t* argumentError) {
  MemberCall call;
  if (const HRESULT hr = PrepareMemberCall(kMembers, id, flags, params, call, argumentError); FAILED(hr)) return hr;
  // A call during an event handler runs like any other: the control's state
  // is consistent whenever it fires.
  AddRef();
  // The reference taken above keeps the control alive if an event handler drops the host's last
  // one. The result is held in a local because Release may destroy the object.
  const HRESULT hr = CallMember(call, result);
  Release();
  return hr;
}

HRESULT CQuillonCtrl::CallMember(const MemberCall& call, VARIANT* result) {
  VARIANT value;
  // PrepareMemberCall has checked the count and converted the arguments to the types in kMembers,
  // so the fields are read here without looking at vt. A change to a member's parameters there
  // must be matched here.
  switch (call.member->id) {
    case kDispidCommPort:
      if (call.propertyPut) {
        SetCommPort(call.arguments[0].uiVal);
        return S_OK;
      }
      value = VARIANT::UI2(CommPort());
      break;
    case kDispidSetReaderActive:
      SetReaderActive(call.arguments[0].boolVal != VARIANT_FALSE);
      break;
    case kDispidExecCommand:
      ExecCommand(call.arguments[0].bstrVal, call.arguments[1].bstrVal);
      break;
    case kDispidIsActive:
      value = VARIANT::Bool(IsActive());
      break;
    case kDispidGetStatus:
      value = VARIANT::I4(GetStatus());
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (result) *result = value;
  return S_OK;
}

HRESULT CQuillonCtrl::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  if (iid != events_.EventInterface()) return CONNECT_E_NOCONNECTION;
  *point = &events_;
  events_.AddRef();
  return S_OK;
}

HRESULT CQuillonCtrl::SetSite(IUnknown* site) {
  // The running timer belongs to the old site's service, so it has to stop while site_ still
  // points there. A new site gets no timer until the next activation.
  KillTimer();
  // The new site is referenced before the old one is released; if both are the same object, the
  // other order could destroy it.
  if (site) site->AddRef();
  if (site_) site_->Release();
  site_ = site;
  return S_OK;
}

HRESULT CQuillonCtrl::GetSite(const IID& iid, void** site) {
  if (site == nullptr) return E_POINTER;
  *site = nullptr;
  if (site_ == nullptr) return E_FAIL;
  return site_->QueryInterface(iid, site);
}

HRESULT CQuillonCtrl::GetPages(CLSID* pages, uint32_t capacity, uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  // The count is already set at this point, so a caller can pass a null array first to learn how
  // much room it needs.
  if (pages == nullptr || capacity < 1) return S_FALSE;
  pages[0] = CLSID_QuillonPropPage;
  return S_OK;
}

// --- Activation -------------------------------------------------------------

void CQuillonCtrl::SetReaderActive(bool active) {
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

void CQuillonCtrl::Deactivate() {
  // As in the other steps, the status changes before the event fires, so a handler that calls
  // getStatus sees the new value.
  SetStatus(kStatusDeactivated);
  Fire("CrdState", "2");
  CloseReader();
  KillTimer();
}

void CQuillonCtrl::Activate() {
  if (!SearchPort()) {
    SetStatus(kStatusError);
    Fire("CrdError", std::to_string(kErrorNoReader));
    return;
  }
  SetStatus(kStatusReaderFound);
  Fire("CrdState", "1");
  // An event handler may have deactivated the control meanwhile.
  if (!reader_) return;
  const ReaderCommSettings settings = ReaderGetCommSettings(*reader_);
  // Protocol 1 is switched to 0 with the baud rate and station kept; other values are left alone.
  if (settings.protocol == 1) ReaderChangeCommSettings(*reader_, {settings.baudRate, 0, settings.station});
  SetStatus(kStatusWaiting);
  Fire("CrdState", "5");
  StartTimer();
}

bool CQuillonCtrl::SearchPort() {
  // A port still held from an earlier activation is closed first, so that the search can open it
  // again.
  CloseReader();
  // A set port is where the search starts, not its sole candidate: 20 tries COM20 to COM24, 0
  // starts at COM3, and a port above 24 tries nothing and fails.
  const uint16_t first = commPort_ == 0 ? kFirstSearchedPort : commPort_;
  for (uint16_t port = first; port <= kLastSearchedPort; ++port) {
    auto channel = ReaderOpenPort("COM" + std::to_string(port));
    if (!channel) continue;
    const std::vector<uint8_t> stations = ReaderScanStations(*channel);
    // The first station the scan reports is used; kAnyStation stands in when it reports none.
    auto reader = ReaderIdentify(*channel, stations.empty() ? kAnyStation : stations.front());
    if (!reader) continue;
    channel_ = std::move(channel);
    reader_ = std::move(reader);
    // The port found is remembered, so CommPort returns it and the next search begins there.
    commPort_ = port;
    return true;
  }
  return false;
}

void CQuillonCtrl::CloseReader() {
  // The reader was identified over the channel, so it goes before the channel does.
  reader_.reset();
  channel_.reset();
}

// Without a site or a timer service timerId_ stays 0 and no ticks are handled; the control then
// works through execCommand alone.
void CQuillonCtrl::StartTimer() {
  IHostTimerService* timers = nullptr;
  if (site_ == nullptr || FAILED(site_->QueryInterface(IID_IHostTimerService, reinterpret_cast<void**>(&timers)))) {
    return;
  }
  if (SUCCEEDED(timers->SetTimer(static_cast<ITimerSink*>(this), kCycleTimerId, kCyclePeriodMs))) {
    timerId_ = kCycleTimerId;
  }
  timers->Release();
}

void CQuillonCtrl::KillTimer() {
  if (timerId_ == 0 || site_ == nullptr) return;
  IHostTimerService* timers = nullptr;
  if (SUCCEEDED(site_->QueryInterface(IID_IHostTimerService, reinterpret_cast<void**>(&timers)))) {
    timers->KillTimer(static_cast<ITimerSink*>(this), timerId_);
    timers->Release();
  }
  // The id is cleared even if the service could not be reached, so OnTimer ignores a late tick
  // that still carries the old id.
  timerId_ = 0;
}

// --- Commands and cycles ----------------------------------------------------

void CQuillonCtrl::ExecCommand(std::string_view command, std::string_view data) {
  // Commands without a reader, and unknown ones, are ignored silently: the host gets no event, and
  // Invoke still succeeds.
  if (!reader_ || command.empty()) return;
  if (command == "read") {
    ReadCycle();
  } else if (command == "write") {
    WriteCycle(data);
  } else if (command == "invalid") {
    Execute("led red");
  }
}

std::string CQuillonCtrl::Execute(std::string_view command, std::string_view data) {
  return ReaderExecute(*reader_, command, data);
}

// Returns the first 16 characters of the select reply as the card's id, or an empty string if the
// reply is shorter. The full reply goes back through the parameter so that Fail can derive an
// error code from it. The red light set here stays until a cycle succeeds and turns it green.
std::string CQuillonCtrl::SelectCard(std::string& reply) {
  ReaderResync(*reader_);
  Execute("led red");
  reply = Execute("select");
  return reply.size() >= kUidLength ? reply.substr(0, kUidLength) : std::string();
}

void CQuillonCtrl::ReadCycle() {
  SetStatus(kStatusReading);
  Fire("CrdState", "4");
  // The handler of the event above may have deactivated the control, and Execute dereferences
  // reader_.
  if (!reader_) return;
  std::string reply;
  const std::string uid = SelectCard(reply);
  if (uid.empty()) return Fail(reply, kErrorSelect);
  // The id is kept even if a block read fails later, so WaitingTick does not start reading the
  // same card again by itself.
  cardUid_ = uid;
  std::string collected;
  // With eight characters a block, six blocks from 07 to 0C fill the 48 characters. Shorter
  // replies make the loop read further blocks, and surplus characters are cut off on delivery.
  for (int block = kFirstDataBlock; collected.size() < kDeliveredLength; ++block) {
    if (block > kLastBlock) return Fail({}, kErrorReadBlock);
    reply = Execute("read block", BlockText(block));
    // The reader's error replies are a single letter, so a reply below two characters is a failure
    // and not data.
    if (reply.size() < 2) return Fail(reply, kErrorReadBlock);
    collected += reply;
  }
  Execute("led green");
  Deliver(std::string_view(collected).substr(0, kDeliveredLength));
}

void CQuillonCtrl::WriteCycle(std::string_view data) {
  SetStatus(kStatusWriting);
  Fire("CrdState", "3");
  if (!reader_) return;
  std::string reply;
  const std::string uid = SelectCard(reply);
  // Writing is allowed just for the card that was read last; before the first read cardUid_ does
  // not match and the write fails.
  if (uid.empty() || uid != cardUid_) return Fail(reply, kErrorSelect);
  // The "0x" prefix is dropped but the digits are not decoded: "0x41" writes the two characters 4
  // and 1.
  const std::string characters = NarrowedCharacters(data.starts_with("0x") ? data.substr(2) : data);
  // Rounds up to whole blocks: 17 characters need (17 + 7) / 8 = 3. Blocks 07 to FF make 249, so
  // the limit is 1992 characters. Empty data writes nothing and still counts as delivered.
  const size_t blocks = (characters.size() + kBlockTextLength - 1) / kBlockTextLength;
  // Block numbers are one byte: data beyond block FFh cannot be written, so
  // such data is refused before anything is written.
  if (blocks > static_cast<size_t>(kLastBlock - kFirstDataBlock + 1)) return Fail({}, kErrorWriteBlock);
  for (size_t i = 0; i < blocks; ++i) {
    // The last chunk may be shorter than a block and is sent without padding; 17 characters end in
    // a chunk of one.
    const std::string chunk = characters.substr(i * kBlockTextLength, kBlockTextLength);
    reply = Execute("write block", BlockText(kFirstDataBlock + static_cast<int>(i)) + chunk);
    if (reply.size() < 2) return Fail(reply, kErrorWriteBlock);
  }
  Execute("led green");
  // The host gets its data back as it was passed in, prefix included, not the narrowed characters.
  Deliver(data);
}

void CQuillonCtrl::Fail(const std::string& reply, int defaultCode) {
  SetStatus(kStatusError);
  Fire("CrdError", std::to_string(ErrorCodeOf(reply, defaultCode)));
}

void CQuillonCtrl::Deliver(std::string_view data) {
  SetStatus(kStatusDelivered);
  Fire("CrdReady", data);
}

// --- Timer ------------------------------------------------------------------

void CQuillonCtrl::OnTimer(uint32_t timerId) {
  // Ticks that arrive after KillTimer or after the reader was closed end here, so the tick methods
  // can use reader_ and channel_ freely.
  if (timerId != timerId_ || !reader_) return;
  // Event handlers run inside the tick may release the control, so it holds itself until the tick
  // is over.
  AddRef();
  switch (status_) {
    case kStatusWaiting:
      WaitingTick();
      break;
    case kStatusDelivered:
      DeliveredTick();
      break;
    case kStatusResetPending:
      ResetTick();
      break;
    default:
      CountdownTick();
      break;
  }
  Release();
}

void CQuillonCtrl::WaitingTick() {
  const std::string reply = ReaderReadResponse(*reader_);
  // The reply must be exactly one card id long and differ from the last card, so a card that stays
  // in place is not read twice.
  if (reply.size() == kUidLength && reply != cardUid_) {
    ReadCycle();
  } else {
    channel_->Flush(0);
  }
}

void CQuillonCtrl::DeliveredTick() {
  const std::string reply = Execute("select");
  if (reply.size() < kUidLength || reply.substr(0, kUidLength) != cardUid_) {
    // Forgetting the id lets the same card be read again when it returns. No event is fired here;
    // the host hears of the change when ResetTick reports "5".
    cardUid_.clear();
    SetStatus(kStatusResetPending);
  }
}

// A port that failed (the reader was unplugged) is opened again here, so
// the control carries on once the reader is back.
void CQuillonCtrl::ResetTick() {
  if (channel_->PortError() != 0) {
    channel_->Close();
    // If the port cannot be opened yet, the status stays at reset pending and the next tick tries
    // again.
    if (!channel_->Open()) return;
  }
  ReaderReset(*reader_);
  SetStatus(kStatusWaiting);
  Fire("CrdState", "5");
}

void CQuillonCtrl::CountdownTick() {
  // Starting from 3000, the ticks leave 2000, 1000 and 0, so the third one moves on to the reset.
  errorCountdownMs_ -= static_cast<int32_t>(kCyclePeriodMs);
  if (errorCountdownMs_ > 0) return;
  errorCountdownMs_ = kErrorCountdownMs;
  SetStatus(kStatusResetPending);
}

void CQuillonCtrl::SetStatus(Status status) { status_ = status; }

void CQuillonCtrl::Fire(std::string_view what, std::string_view message) {
  // The array is in declared order, the kind of event first and its text second;
  // ConnectionPoint::Fire does the reversing for the sinks.
  const std::array<VARIANT, 2> arguments{VARIANT::Bstr(what), VARIANT::Bstr(message)};
  events_.Fire(kDispidOnStatusChange, arguments);
}

}  // namespace quillon
