// Test fixture: a pcscd of its own with only the simulated PC/SC reader,
// started in a private mount namespace (private-pcscd.sh), and the reader's
// control socket.
//
//   pcsctest::PrivatePcscd pcscd;        // sets PCSCLITE_CSOCK_NAME
//   pcscd.Insert("t1");                  // returns once pcscd sees the card
//   ... SCardEstablishContext, SCardConnect(pcscd.ReaderName()) ...
//   pcscd.Remove();
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace pcsctest {

class PrivatePcscd {
 public:
  // Starts pcscd and waits until it lists the reader. Throws
  // std::runtime_error when it does not come up.
  PrivatePcscd();
  // Stops pcscd (SIGTERM) and removes the work folder.
  ~PrivatePcscd();
  PrivatePcscd(const PrivatePcscd&) = delete;
  PrivatePcscd& operator=(const PrivatePcscd&) = delete;

  // Empty when a private pcscd can be started here; else the reason (no
  // pcscd, no mount namespaces).
  static std::string Unavailable();

  // The reader's name as pcscd lists it.
  const std::string& ReaderName() const { return m_readerName; }
  // The client socket path (the value of PCSCLITE_CSOCK_NAME).
  const std::string& SocketPath() const { return m_socketLink; }
  const std::string& ControlPath() const { return m_controlPath; }

  // One control command; the reply after "ok". Throws on an error reply.
  std::string Control(std::string_view command);
  // Inserts a card ("t1", "t0", "inverse", "files", "empty", "oversized")
  // or removes it, and waits until pcscd reports the new slot state.
  void Insert(std::string_view kind);
  void Remove();

  // Stops pcscd now, as when the service goes away under a program.
  void Stop();

 private:
  void WaitForReader();
  void WaitForCard(bool present);

  std::string m_folder;
  std::string m_controlPath;
  std::string m_socketLink;
  std::string m_readerName;
  pid_t m_pid = -1;
};

// The path of the built driver and of the start script (for programs
// started by tests, e.g. the demo).
std::string DriverPath();

}  // namespace pcsctest
