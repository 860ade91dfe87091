#include "host_site.h"

HRESULT HostSite::QueryInterface(const IID& iid, void** object) {
  return QueryOffered(iid, object, {{IID_IHostTimerService, this}});
}

HRESULT HostSite::SetTimer(ITimerSink* sink, uint32_t timerId, uint32_t periodMs) {
  if (sink == nullptr) return E_POINTER;
  auto& timer = timers_[{sink, timerId}];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [sink, timerId] { sink->OnTimer(timerId); });
  }
  timer->start(static_cast<int>(periodMs));
  return S_OK;
}

HRESULT HostSite::KillTimer(ITimerSink* sink, uint32_t timerId) {
  const auto found = timers_.find({sink, timerId});
  if (found == timers_.end()) return E_INVALIDARG;
  // The sink may kill its timer from within its own tick: the timer object
  // goes once control is back in the event loop.
  found->second.release()->deleteLater();
  timers_.erase(found);
  return S_OK;
}
