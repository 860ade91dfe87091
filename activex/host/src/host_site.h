// The host's side of a control's site: the timers of the host's event loop
// (QTimer), offered as IHostTimerService.
#pragma once

#include <QTimer>

#include <map>
#include <memory>
#include <utility>

#include "quillon/com/unknown.h"

class HostSite final : public IHostTimerService {
 public:
  HostSite() = default;
  ~HostSite() = default;
  HostSite(const HostSite&) = delete;
  HostSite& operator=(const HostSite&) = delete;

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT SetTimer(ITimerSink* sink, uint32_t timerId, uint32_t periodMs) override;
  HRESULT KillTimer(ITimerSink* sink, uint32_t timerId) override;

 private:
  using Key = std::pair<ITimerSink*, uint32_t>;
  ULONG references_ = 1;
  std::map<Key, std::unique_ptr<QTimer>> timers_;
};
