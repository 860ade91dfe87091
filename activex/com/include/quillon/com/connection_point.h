// The connection point of one event interface, as a part of the object
// that fires the events (it lives and counts references with its owner).
#pragma once

#include <span>
#include <vector>

#include "quillon/com/connection_points.h"

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `owner` is the object that contains the point; the point forwards its
  // reference counting to it.
  ConnectionPoint(IUnknown* owner, const IID& eventInterface);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  const IID& EventInterface() const { return eventInterface_; }
  // Calls every sink's Invoke with the event's arguments (natural order).
  // A sink that fails does not stop the others.
  void Fire(DISPID event, std::span<const VARIANT> arguments);
  // Releases every sink (the owner is going away).
  void DisconnectAll();

 private:
  struct Connection {
    uint32_t cookie;
    IDispatch* sink;
  };

  IUnknown* owner_;
  IID eventInterface_;
  std::vector<Connection> connections_;
  uint32_t nextCookie_ = 1;
};
