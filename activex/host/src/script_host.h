// The script host: runs one JavaScript file in QJSEngine with the Windows
// script host's conventions: ActiveXObject creates registered components,
// WScript.Echo, Sleep (the event loop runs meanwhile), Quit,
// ConnectObject (events call prefix + event name), Arguments and
// StdIn.ReadLine.
#pragma once

#include <QEventLoop>
#include <QJSEngine>
#include <QObject>
#include <QStringList>

#include <vector>

#include "quillon/com/component_loader.h"
#include "quillon/com/connection_points.h"

class ComObject;
class HostSite;

class CScriptHost final : public QObject {
  Q_OBJECT

 public:
  explicit CScriptHost(QStringList arguments);
  ~CScriptHost() override;

  // Runs the script; the exit code: 0, the code of WScript.Quit, or 1 after
  // a script error (reported on stderr as "FILE:LINE: MESSAGE").
  int Run(const QString& scriptPath);

  Q_INVOKABLE QJSValue createObject(const QString& progId);
  Q_INVOKABLE void echo(const QString& text);
  Q_INVOKABLE void sleep(double ms);
  Q_INVOKABLE void quit(int code);
  Q_INVOKABLE QString readLine();
  Q_INVOKABLE void connectObject(const QJSValue& object, const QString& prefix);

 private:
  struct Connection {
    IConnectionPoint* point;
    uint32_t cookie;
  };

  void CallHandler(const QString& function, const std::vector<VARIANT>& arguments);
  void ReportError(const QJSValue& error);
  void Stop(int code);

  QStringList arguments_;
  QString scriptPath_;
  ComponentLoader loader_;
  QJSEngine engine_;
  HostSite* site_;
  std::vector<ComObject*> objects_;
  std::vector<Connection> connections_;
  QEventLoop* sleeping_ = nullptr;
  bool stopped_ = false;
  int exitCode_ = 0;
};
