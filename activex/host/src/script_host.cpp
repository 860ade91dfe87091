/*
 * Runs a script in a QJSEngine whose globals ActiveXObject and WScript are built by a prelude,
 * which forwards to the methods of CScriptHost. Created components get the host's site, and their
 * events come back through an EventSink to CallHandler. Run starts no event loop of its own, so
 * the site's timers tick while sleep runs one. Quit and handler errors meet in Stop, whose
 * stopped_ flag the other methods check so that nothing more is called or reported.
 */
#include "script_host.h"

#include <QFile>
#include <QTimer>

#include <cstdio>
#include <string>

#include "com_object.h"
#include "event_sink.h"
#include "host_site.h"
#include "variant_conversion.h"

namespace {

// The script's view of the host: ActiveXObject answers members by name
// through a Proxy; WScript is the Windows script host's object.
constexpr const char* kPrelude = R"JS(
(function (host, args) {
  const ActiveXObject = function ActiveXObject(progId) {
    const target = host.createObject(String(progId));
    return new Proxy({}, {
      get(_, name) {
        if (name === '__quillonTarget') return target;
        if (typeof name !== 'string') return undefined;
        const kind = target.memberKind(name);
        // A throw inside this trap does not reach the script in this engine,
        // so an unknown member is a function that throws when it is called.
        if (kind.charAt(0) === '!') return function () { throw new Error(kind.substring(1)); };
        if (kind === 'property') return target.get(name);
        return function () { return target.call(name, Array.prototype.slice.call(arguments)); };
      },
      set(_, name, value) { target.put(String(name), value); return true; }
    });
  };
  const argumentAt = function (i) { return args[i]; };
  Object.defineProperty(argumentAt, 'length', { value: args.length });
  argumentAt.Item = argumentAt;
  argumentAt.Count = function () { return args.length; };
  const WScript = {
    Echo: function () { host.echo(Array.prototype.map.call(arguments, String).join(' ')); },
    Sleep: function (ms) { host.sleep(Number(ms)); },
    Quit: function (code) { host.quit(code === undefined ? 0 : Number(code)); },
    ConnectObject: function (object, prefix) {
      const target = object === null || object === undefined ? undefined : object.__quillonTarget;
      if (target === undefined) throw new TypeError('WScript.ConnectObject: not an ActiveXObject');
      host.connectObject(target, String(prefix));
    },
    Arguments: argumentAt,
    StdIn: { ReadLine: function () { return host.readLine(); } }
  };
  return { ActiveXObject: ActiveXObject, WScript: WScript };
})
)JS";

}  // namespace

CScriptHost::CScriptHost(QStringList arguments) : arguments_(std::move(arguments)), site_(new HostSite()) {}

// The order matters. Unadvise comes first, because the sinks hold a lambda that points to this
// host. Deleting the objects then detaches each from the site, and only after that does the host
// give up its own reference to the site.
CScriptHost::~CScriptHost() {
  for (const Connection& connection : connections_) {
    connection.point->Unadvise(connection.cookie);
    connection.point->Release();
  }
  for (ComObject* object : objects_) delete object;
  site_->Release();
}

// Returns 1 for an unreadable script or an uncaught error, the script's own code after Quit, and 0
// otherwise.
int CScriptHost::Run(const QString& scriptPath) {
  scriptPath_ = scriptPath;
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read the script: %s\n", qPrintable(scriptPath), qPrintable(file.errorString()));
    return 1;
  }
  const QString program = QString::fromUtf8(file.readAll());
  QJSValue scriptArguments = engine_.newArray(static_cast<uint>(arguments_.size()));
  for (int i = 0; i < arguments_.size(); ++i) scriptArguments.setProperty(static_cast<quint32>(i), arguments_[i]);
  // The host stays the program's: the engine must not delete it.
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
  // The prelude is a function expression in parentheses, so evaluating it yields the function;
  // calling that with the host and the arguments yields the object holding the two globals.
  const QJSValue globals = engine_.evaluate(QString::fromUtf8(kPrelude)).call({engine_.newQObject(this), scriptArguments});
  if (globals.isError()) {
    ReportError(globals);
    return 1;
  }
  for (const char* name : {"ActiveXObject", "WScript"}) {
    engine_.globalObject().setProperty(QString::fromLatin1(name), globals.property(QString::fromLatin1(name)));
  }
  // Counting starts at 1, so the line numbers in error messages match the script file.
  const QJSValue result = engine_.evaluate(program, scriptPath, 1);
  // Must be tested before isError: Quit interrupts the engine, which makes evaluate return an
  // error too. In the other order a plain Quit(0) would be reported as a failure and exit with 1.
  if (stopped_) return exitCode_;
  if (result.isError()) {
    ReportError(result);
    return 1;
  }
  return 0;
}

QJSValue CScriptHost::createObject(const QString& progId) {
  IDispatch* dispatch = nullptr;
  const HRESULT hr = loader_.CreateInstance(progId.toStdString(), IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr)) {
    engine_.throwError(QJSValue::GenericError,
                       QStringLiteral("ActiveXObject: cannot create '%1': %2").arg(progId, DescribeHresult(hr)));
    return {};
  }
  IObjectWithSite* withSite = nullptr;
  // The site is set before the script gets hold of the object, so a component that needs the
  // host's timers has them from its first call on. One without IObjectWithSite is used as it is.
  if (SUCCEEDED(dispatch->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
    withSite->SetSite(site_);
    withSite->Release();
  }
  auto* object = new ComObject(engine_, dispatch);
  objects_.push_back(object);
  // objects_ owns the wrapper and the destructor deletes it. Left to the engine, the garbage
  // collector could delete it as well.
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return engine_.newQObject(object);
}

void CScriptHost::echo(const QString& text) {
  std::fputs(qPrintable(text), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Waits in a nested event loop, so timers and the events they cause are still served. Negative
// values and NaN fail the test `ms > 0` and count as 0.
void CScriptHost::sleep(double ms) {
  if (stopped_) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms > 0 ? ms : 0), &loop, &QEventLoop::quit);
  // A handler called during a sleep may sleep itself. sleeping_ therefore names the innermost
  // loop, and the outer one is put back when the inner one ends.
  QEventLoop* outer = sleeping_;
  sleeping_ = &loop;
  loop.exec();
  sleeping_ = outer;
}

void CScriptHost::quit(int code) { Stop(code); }

// Blocks without running the event loop, as reading the console does.
QString CScriptHost::readLine() {
  // Bytes are collected first and decoded as UTF-8 together, so characters of several bytes stay
  // whole. End of input gives what was read so far, which makes it look like an empty line when
  // nothing was. `c` is an int to keep EOF apart from the byte 0xFF.
  std::string line;
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) line += static_cast<char>(c);
  return QString::fromStdString(line);
}

// The first code wins: after Quit(3) a later Stop(1) leaves 3. Interrupting the engine ends
// running script code, and quitting the loop cuts a current sleep short.
void CScriptHost::Stop(int code) {
  if (!stopped_) exitCode_ = code;
  stopped_ = true;
  engine_.setInterrupted(true);
  if (sleeping_) sleeping_->quit();
}

// Finds the component's event interface and connects a sink to it.
void CScriptHost::connectObject(const QJSValue& object, const QString& prefix) {
  auto* target = qobject_cast<ComObject*>(object.toQObject());
  if (target == nullptr) {
    engine_.throwError(QJSValue::TypeError, QStringLiteral("WScript.ConnectObject: not an ActiveXObject"));
    return;
  }
  IProvideEventTypeInfo* provider = nullptr;
  IConnectionPointContainer* container = nullptr;
  ITypeInfo* events = nullptr;
  IConnectionPoint* point = nullptr;
  TYPEATTR attributes;
  // The chain ends at the first failure. All pointers start as null, so the releases below touch
  // only what was obtained.
  const bool connectable =
      SUCCEEDED(target->Dispatch()->QueryInterface(IID_IProvideEventTypeInfo, reinterpret_cast<void**>(&provider))) &&
      SUCCEEDED(provider->GetEventTypeInfo(&events)) && SUCCEEDED(events->GetTypeAttr(&attributes)) &&
      SUCCEEDED(
          target->Dispatch()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      SUCCEEDED(container->FindConnectionPoint(attributes.guid, &point));
  if (provider) provider->Release();
  if (container) container->Release();
  if (!connectable) {
    if (events) events->Release();
    engine_.throwError(QJSValue::GenericError, QStringLiteral("WScript.ConnectObject: the object fires no events"));
    return;
  }
  auto* sink = new EventSink(events, prefix, [this](const QString& function, const std::vector<VARIANT>& arguments) {
    CallHandler(function, arguments);
  });
  // The sink took its own reference to the type information in its constructor.
  events->Release();
  uint32_t cookie = 0;
  const HRESULT hr = point->Advise(sink, &cookie);
  // A successful Advise leaves the connection point holding the sink, so the reference from
  // creation can go. After a failed one this release destroys the sink.
  sink->Release();
  if (FAILED(hr)) {
    point->Release();
    engine_.throwError(QJSValue::GenericError, QStringLiteral("WScript.ConnectObject: %1").arg(DescribeHresult(hr)));
    return;
  }
  // The reference to the point is kept together with the cookie, since the destructor needs both
  // for Unadvise.
  connections_.push_back({point, cookie});
}

// A handler that is not defined is not called, as in the Windows script
// host; an error in a handler ends the script.
void CScriptHost::CallHandler(const QString& function, const std::vector<VARIANT>& arguments) {
  if (stopped_) return;
  // The handler is looked up by name at each event, so a function defined or replaced after
  // ConnectObject takes effect. With the prefix "q_" the control's event looks for
  // q_OnStatusChange.
  QJSValue handler = engine_.globalObject().property(function);
  if (!handler.isCallable()) return;
  QJSValueList values;
  for (const VARIANT& argument : arguments) values.append(ScriptFromVariant(engine_, argument));
  const QJSValue result = handler.call(values);
  // A handler that calls Quit is interrupted and also returns an error; stopped_ is set by then,
  // so this is not reported and the exit code stays.
  if (result.isError() && !stopped_) {
    ReportError(result);
    Stop(1);
  }
}

// The place of an error is the first frame of its stack that lies in the
// script (frames of the host's own prelude have no file).
void CScriptHost::ReportError(const QJSValue& error) {
  // The error's own properties serve as the fallback when no stack frame gives a usable place.
  QString file = error.property(QStringLiteral("fileName")).toString();
  int line = error.property(QStringLiteral("lineNumber")).toInt();
  const QStringList frames = error.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'));
  for (const QString& frame : frames) {
    const QString place = frame.mid(frame.indexOf(QLatin1Char('@')) + 1);
    const int colon = place.lastIndexOf(QLatin1Char(':'));
    // Skips frames with no colon and those with nothing before it, such as ":12".
    if (colon <= 0) continue;
    file = place.left(colon);
    line = place.mid(colon + 1).toInt();
    break;
  }
  // Cuts the five characters of the scheme, so "file:/a/t.js" is printed as "/a/t.js".
  if (file.startsWith(QLatin1String("file:"))) file = file.mid(5);
  // A missing property converts to the text "undefined", which is replaced by the path given to
  // Run.
  if (file.isEmpty() || file == QLatin1String("undefined")) file = scriptPath_;
  std::fprintf(stderr, "%s:%d: %s\n", qPrintable(file), line, qPrintable(error.toString()));
  std::fflush(stderr);
}
