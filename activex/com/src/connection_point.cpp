/*
 * Keeps the sinks connected to one event interface and calls them in turn when an event fires.
 * Advise stores a sink under a fresh cookie, Unadvise removes it by that cookie, and DisconnectAll
 * drops those that remain, also at destruction. The list owns one reference for each entry, given
 * back when the entry leaves it.
 */
#include "quillon/com/connection_point.h"

#include <algorithm>

#include "quillon/com/reference_counted.h"

ConnectionPoint::ConnectionPoint(IUnknown* owner, const IID& eventInterface)
    : owner_(owner), eventInterface_(eventInterface) {}

ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object) {
  return QueryOffered(iid, object, {{IID_IConnectionPoint, this}});
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = eventInterface_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  *cookie = 0;
  // The event interface is tried first and plain IDispatch second; Fire needs nothing beyond
  // Invoke. The reference gained by the successful query becomes the list's own.
  void* dispatch = nullptr;
  if (FAILED(sink->QueryInterface(eventInterface_, &dispatch)) &&
      FAILED(sink->QueryInterface(IID_IDispatch, &dispatch))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = nextCookie_++;
  connections_.push_back({*cookie, static_cast<IDispatch*>(dispatch)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [cookie](const Connection& connection) { return connection.cookie == cookie; });
  if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = found->sink;
  // The entry leaves the list before the release, because releasing the sink may run code that
  // calls back into this object.
  connections_.erase(found);
  sink->Release();
  return S_OK;
}

void ConnectionPoint::Fire(DISPID event, std::span<const VARIANT> arguments) {
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  // A sink may unadvise from within its handler: work on a copy that keeps
  // every sink alive for the call.
  std::vector<Connection> sinks = connections_;
  for (const Connection& connection : sinks) connection.sink->AddRef();
  for (const Connection& connection : sinks) {
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<uint32_t>(reversed.size());
    uint32_t argumentError = 0;
    connection.sink->Invoke(event, IID_NULL, kLocaleEnglishUs, DISPATCH_METHOD, &params, nullptr, nullptr,
                            &argumentError);
  }
  for (const Connection& connection : sinks) connection.sink->Release();
}

void ConnectionPoint::DisconnectAll() {
  std::vector<Connection> connections;
  // Emptying the list first means that a sink which calls Unadvise while being released finds no
  // entry and is not released twice.
  connections.swap(connections_);
  for (const Connection& connection : connections) connection.sink->Release();
}
