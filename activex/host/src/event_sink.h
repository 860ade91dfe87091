// Receives a component's events and calls the script's handlers: the event
// named by the component's event type information, prefixed as the script
// asked in WScript.ConnectObject.
#pragma once

#include <QString>

#include <functional>

#include "quillon/com/reference_counted.h"
#include "quillon/com/dispatch.h"

class EventSink final : public ReferenceCounted<IDispatch> {
 public:
  // `handle(functionName, arguments)` calls the script; the sink keeps a
  // reference to `events` (the event interface's type information).
  using Handler = std::function<void(const QString& function, const std::vector<VARIANT>& arguments)>;
  EventSink(ITypeInfo* events, QString prefix, Handler handle);
  ~EventSink();

  HRESULT QueryInterface(const IID& iid, void** object) override;
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID locale, ITypeInfo** typeInfo) override;
  HRESULT GetIDsOfNames(const IID& riid, const char* const* names, uint32_t count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, const IID& riid, LCID locale, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argumentError) override;

 private:
  ITypeInfo* events_;
  QString prefix_;
  Handler handle_;
};
