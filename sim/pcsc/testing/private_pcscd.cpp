/*
 * Runs a pcscd in a child process and drives its simulated reader for tests. The constructor forks
 * the start script, points a per-process symlink at the child's client socket and blocks in
 * WaitForReader until the reader can be used. Insert and Remove then send a line through Control
 * and let WaitForCard confirm the change with pcscd itself. m_pid tracks the child: it goes back
 * to -1 once the child is reaped, which turns later Stop calls into no-ops.
 */
#include "private_pcscd.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pcsctest {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr DWORD kSlotWaitMs = 10'000;
constexpr std::string_view kFriendlyName = "Tagwright Simulated Reader";

// The pcsc-lite client reads PCSCLITE_CSOCK_NAME once per process, so every
// pcscd a test process starts is reached through the same link, which is
// pointed at the current pcscd.
std::string ClientSocketLink() {
  return (std::filesystem::temp_directory_path() / ("tagwright-pcscd-" + std::to_string(getpid()) + ".comm"))
      .string();
}

// Polls because waitpid has no timeout of its own. True means that the child has been reaped and
// its pid must not be used again.
bool WaitForExit(pid_t pid, std::chrono::steady_clock::duration grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Opens one connection per command. An empty reply stands for a failed connect or write as well as
// for silence, and Control reports it as "no answer".
std::string ControlRequest(const std::string& path, std::string_view command) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("cannot create a socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = std::string(command) + "\n";
    if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char c = 0;
      while (::read(fd, &c, 1) == 1 && c != '\n') reply.push_back(c);
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace

std::string DriverPath() { return TAGWRIGHT_IFD_SIM_PATH; }

std::string PrivatePcscd::Unavailable() {
  if (::access("/usr/sbin/pcscd", X_OK) != 0) return "pcscd is not installed";
  // Tries a plain mount namespace first, then one inside a user namespace for callers without root
  // rights. Each trial only runs `true`, so nothing stays behind.
  if (std::system("unshare --mount --propagation private true >/dev/null 2>&1 || "
                  "unshare --user --map-root-user --mount true >/dev/null 2>&1") != 0) {
    return "no private mount namespace can be made here";
  }
  return {};
}

PrivatePcscd::PrivatePcscd() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tagwright-pcscd-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, which is why it gets the string's own
  // buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a work folder for pcscd");
  m_folder = pattern;
  m_controlPath = m_folder + "/reader.ctl";
  m_socketLink = ClientSocketLink();

  std::vector<std::string> arguments = {TAGWRIGHT_PRIVATE_PCSCD_SCRIPT, m_folder, DriverPath(),
                                        std::string(kFriendlyName)};
  // The pointers lead into `arguments`, which must stay unchanged until execv; the closing null
  // ends the list.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  m_pid = fork();
  // The child leaves through _exit, so it does not run the parent's exit handlers or flush its
  // copied buffers. Code 126 means that the output could not be redirected, 127 that the script
  // could not be executed.
  if (m_pid == 0) {
    const std::string log = m_folder + "/pcscd.log";
    if (!freopen(log.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (m_pid < 0) throw std::runtime_error("cannot start pcscd");

  // create_symlink fails on an existing name, and an earlier pcscd of this process may have left
  // the link.
  std::filesystem::remove(m_socketLink);
  // /proc/PID/root shows the file system as that process sees it, which reaches a socket inside
  // its private mounts. The link may dangle until pcscd has created the socket.
  std::filesystem::create_symlink("/proc/" + std::to_string(m_pid) + "/root/run/pcscd/pcscd.comm", m_socketLink);
  setenv("PCSCLITE_CSOCK_NAME", m_socketLink.c_str(), 1);
  // A destructor does not run for an object whose constructor throws, so the child has to be
  // stopped here.
  try {
    WaitForReader();
  } catch (...) {
    Stop();
    std::filesystem::remove_all(m_folder);
    throw;
  }
}

PrivatePcscd::~PrivatePcscd() {
  Stop();
  // The overloads with an error code keep a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(m_socketLink, ignored);
  std::filesystem::remove_all(m_folder, ignored);
}

void PrivatePcscd::Stop() {
  // Also protects the kill below: with pid -1 it would signal every process the caller may signal.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  if (!WaitForExit(m_pid, kStopGrace)) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
}

void PrivatePcscd::WaitForReader() {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      // The child is already reaped, so Stop must not signal a pid that the system may have given
      // to another process.
      m_pid = -1;
      throw std::runtime_error("pcscd ended at start; see its log in " + m_folder);
    }
    SCARDCONTEXT context = 0;
    // exists() follows the link, so pcscd is not contacted before its socket is there.
    if (std::filesystem::exists(m_socketLink) &&
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
      char names[1024] = {};
      DWORD length = sizeof names;
      const LONG listed = SCardListReaders(context, nullptr, names, &length);
      SCardReleaseContext(context);
      // The list holds zero-separated names, and this view ends at the first. pcscd adds numbers
      // to the friendly name, hence the prefix test and the full name kept for later connects.
      if (listed == SCARD_S_SUCCESS && std::string_view(names).starts_with(kFriendlyName) &&
          std::filesystem::exists(m_controlPath)) {
        m_readerName = names;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("pcscd did not list the simulated reader");
}

std::string PrivatePcscd::Control(std::string_view command) {
  const std::string reply = ControlRequest(m_controlPath, command);
  if (reply == "ok") return {};
  // "ok card=no powered=no" becomes "card=no powered=no".
  if (reply.starts_with("ok ")) return reply.substr(3);
  throw std::runtime_error("simulated PC/SC reader: " + std::string(command) + ": " +
                           (reply.empty() ? std::string("no answer") : reply));
}

void PrivatePcscd::Insert(std::string_view kind) {
  Control("insert " + std::string(kind));
  WaitForCard(true);
}

void PrivatePcscd::Remove() {
  Control("remove");
  WaitForCard(false);
}

// Waits on pcscd's own view of the slot, so that a test goes on only after
// pcscd's polling has seen the change.
void PrivatePcscd::WaitForCard(bool present) {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
    throw std::runtime_error("pcscd is not reachable");
  }
  SCARD_READERSTATE state{};
  state.szReader = m_readerName.c_str();
  // UNAWARE makes the first call return the current state at once, so a slot that is already right
  // costs no wait.
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  const DWORD wanted = present ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY;
  LONG result = SCARD_S_SUCCESS;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSlotWaitMs);
  while (result == SCARD_S_SUCCESS && std::chrono::steady_clock::now() < deadline) {
    result = SCardGetStatusChange(context, kSlotWaitMs, &state, 1);
    if (result == SCARD_S_SUCCESS && (state.dwEventState & wanted)) break;
    // Handing back the state just seen makes the next call block until something differs from it.
    state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
  }
  SCardReleaseContext(context);
  // The loop can also end through an error or the deadline, so both conditions are tested again.
  if (result != SCARD_S_SUCCESS || !(state.dwEventState & wanted)) {
    throw std::runtime_error(present ? "pcscd did not see the card" : "pcscd did not see the card go");
  }
}

}  // namespace pcsctest
