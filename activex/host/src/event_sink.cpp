/*
 * Stands in as the receiver of a component's event interface. An incoming DISPID is translated to
 * a name through the event type information, the prefix is put before it, and the handler given at
 * construction is called with the arguments.
 */
#include "event_sink.h"

#include <string>

EventSink::EventSink(ITypeInfo* events, QString prefix, Handler handle)
    : events_(events), prefix_(std::move(prefix)), handle_(std::move(handle)) {
  events_->AddRef();
}

EventSink::~EventSink() { events_->Release(); }

HRESULT EventSink::QueryInterface(const IID& iid, void** object) {
  TYPEATTR attributes;
  events_->GetTypeAttr(&attributes);
  // The GUID of the event interface is read from the type information at run time, so one class
  // can serve the events of different components.
  return QueryOffered(iid, object, {{IID_IDispatch, this}, {attributes.guid, this}});
}

HRESULT EventSink::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT EventSink::GetTypeInfo(uint32_t index, LCID, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  if (index != 0) return DISP_E_BADINDEX;
  *typeInfo = events_;
  events_->AddRef();
  return S_OK;
}

HRESULT EventSink::GetIDsOfNames(const IID&, const char* const*, uint32_t, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}

HRESULT EventSink::Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                          uint32_t*) {
  std::string name;
  if (FAILED(events_->GetDocumentation(id, &name, nullptr))) return DISP_E_MEMBERNOTFOUND;
  std::vector<VARIANT> arguments;
  if (params != nullptr && params->rgvarg != nullptr) {
    // IDispatch passes arguments last first: a call f(a, b) arrives as [b, a]. Walking from cArgs
    // down to 1 restores the script's order.
    for (uint32_t i = params->cArgs; i > 0; --i) arguments.push_back(params->rgvarg[i - 1]);
  }
  handle_(prefix_ + QString::fromStdString(name), arguments);
  return S_OK;
}
