// Processor time of the Quillon control: while it waits 20 s for a card
// with its one-second timer running (target: under 1 % of one core), and
// for one read cycle of a card with 4-byte blocks. The control runs
// in-process on a simulated Normis reader behind com5 (a port map in a
// temporary XDG_CONFIG_HOME); a small host loop sleeps in poll() between
// the timer's ticks, as a host's event loop does.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quillon_ctrl.h"
#include "process_cpu.h"
#include "sim_process.h"

namespace {

constexpr auto kWaitingTime = std::chrono::seconds(20);
constexpr auto kTick = std::chrono::milliseconds(1000);

// Counts the control's events.
class EventCounter final : public IDispatch {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const char* const*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (params->cArgs == 2 && params->rgvarg[1].bstrVal == "CrdReady") ++delivered;
    return S_OK;
  }
  int delivered = 0;
};

// Runs the control's timer for `duration`, sleeping in poll() between ticks.
void RunTicks(quillon::CQuillonCtrl& control, std::chrono::steady_clock::duration duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  auto next = std::chrono::steady_clock::now() + kTick;
  while (next <= end) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    ::poll(nullptr, 0, static_cast<int>(std::max<long>(wait.count(), 0)));
    control.OnTimer(1000);
    next += kTick;
  }
}

// A site whose timer the benchmark drives itself.
class ManualTimers final : public IHostTimerService {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IHostTimerService) return E_NOINTERFACE;
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetTimer(ITimerSink*, uint32_t, uint32_t) override { return S_OK; }
  HRESULT KillTimer(ITimerSink*, uint32_t) override { return S_OK; }
};

}  // namespace

int main() {
  const std::string config = std::filesystem::temp_directory_path() / "quillon-bench-config";
  std::filesystem::create_directories(config + "/tagwright");
  simtest::SimProcess sim({"--reader", "family=normis-0.9,auto-start=off,report-uid=on", "--no-card"});
  std::ofstream(config + "/tagwright/ports") << "com5 = " << sim.link() << "\n";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  ManualTimers timers;
  EventCounter events;
  auto* control = new quillon::CQuillonCtrl();
  control->SetSite(&timers);
  IConnectionPoint* point = nullptr;
  uint32_t cookie = 0;
  control->FindConnectionPoint(quillon::DIID__DQuillonEvents, &point);
  point->Advise(&events, &cookie);
  control->SetCommPort(5);
  control->SetReaderActive(true);
  if (control->GetStatus() != quillon::kStatusWaiting) {
    std::fprintf(stderr, "quillon_bench: the control did not find the simulated reader\n");
    return 1;
  }

  const double waitStart = ProcessCpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  RunTicks(*control, kWaitingTime);
  const double waitCpu = ProcessCpuSeconds() - waitStart;
  const double waitWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("waiting for a card: %.3f s CPU in %.1f s = %.3f %% of one core (target: under 1 %%)\n", waitCpu,
              waitWall, 100.0 * waitCpu / waitWall);

  sim.control("card present memtag4");
  // The reader's report of the card is waiting; the next tick reads the card.
  const double readStart = ProcessCpuSeconds();
  const auto readWallStart = std::chrono::steady_clock::now();
  control->OnTimer(1000);
  const double readCpu = ProcessCpuSeconds() - readStart;
  const double readWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - readWallStart).count();
  std::printf("one read cycle (6 blocks of 4 bytes): %.2f ms CPU, %.1f ms wall, delivered %d\n", readCpu * 1000,
              readWall * 1000, events.delivered);

  point->Unadvise(cookie);
  point->Release();
  control->SetSite(nullptr);
  control->Release();
  std::filesystem::remove_all(config);
  return events.delivered == 1 ? 0 : 1;
}
