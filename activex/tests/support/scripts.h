// Pieces of the test scripts.
#pragma once

#include <string>

namespace quillontest {

// Creates the control as `q`, prints every event as "event STATUS MESSAGE",
// counts deliveries in `delivered`, and offers waitFor(condition), which
// sleeps (running the control's timer) until the condition holds, and
// ends the script with exit code 3 after 60 seconds.
inline const std::string kScriptPrelude = R"JS(
var delivered = 0, lastReady = "", errors = 0, lastState = "";
function q_OnStatusChange(what, message) {
  WScript.Echo("event " + what + " " + message);
  if (what == "CrdReady") { delivered++; lastReady = message; }
  if (what == "CrdError") errors++;
  if (what == "CrdState") lastState = message;
}
function waitFor(condition) {
  for (var i = 0; i < 600 && !condition(); i++) WScript.Sleep(100);
  if (!condition()) { WScript.Echo("timed out"); WScript.Quit(3); }
}
var q = new ActiveXObject("QUILLON.QuillonCtrl.1");
WScript.ConnectObject(q, "q_");
)JS";

}  // namespace quillontest
