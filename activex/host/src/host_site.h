// The host's side of a control's site: the timers of the host's event loop
// (QTimer), offered as IHostTimerService.
#pragma once

#include <QTimer>

#include <map>
#include <memory>
#include <utility>

#include "quillon/com/reference_counted.h"

class HostSite final : public ReferenceCounted<IHostTimerService> {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;

  HRESULT SetTimer(ITimerSink* sink, uint32_t timerId, uint32_t periodMs) override;
  HRESULT KillTimer(ITimerSink* sink, uint32_t timerId) override;

 private:
  using Key = std::pair<ITimerSink*, uint32_t>;
  std::map<Key, std::unique_ptr<QTimer>> timers_;
};
