// The interfaces of the component model: IUnknown, IClassFactory, the
// site and timer interfaces through which a host serves its controls.
#pragma once

#include "quillon/com/com_types.h"

#include <utility>

struct IUnknown {
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// A control gets its host through its site.
struct IObjectWithSite : IUnknown {
  virtual HRESULT SetSite(IUnknown* site) = 0;
  virtual HRESULT GetSite(const IID& iid, void** site) = 0;

 protected:
  ~IObjectWithSite() = default;
};

// Called by the host's loop when a timer is due.
struct ITimerSink : IUnknown {
  virtual void OnTimer(uint32_t timerId) = 0;

 protected:
  ~ITimerSink() = default;
};

// Timers of the host's message loop. A timer repeats every `periodMs`
// until it is killed; setting an id that runs restarts it with the new
// period. The host holds no reference to the sink: an object kills its
// timers before it goes away (the timer dies with the control, as a window
// timer dies with its window).
struct IHostTimerService : IUnknown {
  virtual HRESULT SetTimer(ITimerSink* sink, uint32_t timerId, uint32_t periodMs) = 0;
  virtual HRESULT KillTimer(ITimerSink* sink, uint32_t timerId) = 0;

 protected:
  ~IHostTimerService() = default;
};

// The property pages a control offers, by class id.
struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT GetPages(CLSID* pages, uint32_t capacity, uint32_t* count) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

// Holds one reference and releases it at the end of its life.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* raw) : raw_(raw) {  // NOLINT: takes a new reference, as in COM smart pointers
    if (raw_) raw_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.raw_) {}
  ComPtr(ComPtr&& other) noexcept : raw_(other.raw_) { other.raw_ = nullptr; }
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  // Takes over a reference that the caller already owns (an out-parameter).
  static ComPtr Adopt(T* raw) {
    ComPtr pointer;
    pointer.raw_ = raw;
    return pointer;
  }
  void Reset() {
    if (raw_) raw_->Release();
    raw_ = nullptr;
  }
  // The out-parameter form: releases what it held.
  T** Receive() {
    Reset();
    return &raw_;
  }
  T* Get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

 private:
  T* raw_ = nullptr;
};
