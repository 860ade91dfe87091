// Connection points: how a control's events reach the objects that listen.
// A listener (sink) is an IDispatch; the control calls its Invoke with the
// event's dispatch id and arguments.
#pragma once

#include "quillon/com/dispatch.h"

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  // The sink must answer QueryInterface for the event interface or for
  // IDispatch; `cookie` identifies the connection for Unadvise.
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};
