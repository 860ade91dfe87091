// The Quillon control: activates a serial reader, runs the card cycle on a
// one-second timer of its host, reads and writes the card's data area and
// reports through its OnStatusChange event.
//
// Interfaces: IDispatch (_DQuillon), IConnectionPointContainer (the event
// interface _DQuillonEvents), IObjectWithSite (the host's timer service
// comes through the site), ITimerSink, ISpecifyPropertyPages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/com/reference_counted.h"
#include "quillon/com/connection_point.h"
#include "quillon/com/dispatch_members.h"
#include "quillon/quillon.h"
#include "quillon/readerlayer/reader_layer.h"

namespace quillon {

class CQuillonCtrl final : public ReferenceCounted<IDispatch, IConnectionPointContainer, IObjectWithSite, ITimerSink,
                                           ISpecifyPropertyPages, IProvideEventTypeInfo> {
 public:
  CQuillonCtrl();
  ~CQuillonCtrl();

  // IUnknown
  HRESULT QueryInterface(const IID& iid, void** object) override;
  // IDispatch
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID locale, ITypeInfo** typeInfo) override;
  HRESULT GetIDsOfNames(const IID& riid, const char* const* names, uint32_t count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, const IID& riid, LCID locale, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argumentError) override;
  // IConnectionPointContainer
  HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;
  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(const IID& iid, void** site) override;
  // ITimerSink
  void OnTimer(uint32_t timerId) override;
  // ISpecifyPropertyPages
  HRESULT GetPages(CLSID* pages, uint32_t capacity, uint32_t* count) override;
  // IProvideEventTypeInfo
  HRESULT GetEventTypeInfo(ITypeInfo** typeInfo) override;

  // The dispatch interface's members.
  uint16_t CommPort() const { return commPort_; }
  void SetCommPort(uint16_t port) { commPort_ = port; }
  void SetReaderActive(bool active);
  void ExecCommand(std::string_view command, std::string_view data);
  bool IsActive() const { return reader_ != nullptr && channel_ != nullptr; }
  int32_t GetStatus() const { return status_; }

 private:
  HRESULT CallMember(const MemberCall& call, VARIANT* result);

  void Activate();
  void Deactivate();
  bool SearchPort();
  void CloseReader();
  void StartTimer();
  void KillTimer();

  void ReadCycle();
  void WriteCycle(std::string_view data);
  // Resynchronises the channel, turns the LED red and reads the UID of the
  // card in the field; empty when fewer than 16 characters came.
  std::string SelectCard(std::string& reply);
  std::string Execute(std::string_view command, std::string_view data = {});
  void Fail(const std::string& reply, int defaultCode);
  void Deliver(std::string_view data);

  void WaitingTick();
  void DeliveredTick();
  void ResetTick();
  void CountdownTick();

  void SetStatus(Status status);
  void Fire(std::string_view what, std::string_view message);

  ConnectionPoint events_;
  IUnknown* site_ = nullptr;
  std::unique_ptr<CommChannel> channel_;
  std::unique_ptr<ReaderModel> reader_;
  uint16_t commPort_ = 0;
  int32_t status_ = kStatusCreated;
  uint32_t timerId_ = 0;
  int32_t errorCountdownMs_ = 3000;
  std::string cardUid_;
};

}  // namespace quillon
