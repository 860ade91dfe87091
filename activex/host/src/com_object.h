// A component object as the script sees it: members by name through
// IDispatch. The script's ActiveXObject wraps it in a Proxy, so that
// `q.CommPort = 5` and `q.getStatus()` reach Invoke.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>

#include "quillon/com/dispatch.h"

class QJSEngine;

class ComObject final : public QObject {
  Q_OBJECT

 public:
  // Takes over the reference of `dispatch`.
  ComObject(QJSEngine& engine, IDispatch* dispatch);
  ~ComObject() override;

  IDispatch* Dispatch() const { return dispatch_; }

  // "property" when the type information describes the member as one,
  // "method" for the others; for an unknown name "!" and the message of
  // the error the script throws.
  Q_INVOKABLE QString memberKind(const QString& name);
  Q_INVOKABLE QJSValue get(const QString& name);
  Q_INVOKABLE void put(const QString& name, const QJSValue& value);
  Q_INVOKABLE QJSValue call(const QString& name, const QJSValue& arguments);

 private:
  void ThrowFailure(const QString& name, HRESULT hr);

  QJSEngine& engine_;
  IDispatch* dispatch_;
};

// A readable text for the HRESULT of a failed call.
QString DescribeHresult(HRESULT hr);
