// The serial line: a pseudo-terminal whose slave side the host opens like a
// serial port, with a stable symbolic link to it.
//
// The simulator keeps a slave descriptor of its own open, so that the host
// can open and close the port as often as it likes without the master side
// seeing a hang-up. The host's line speed is read from the master
// (tcgetattr on the master shows the speed the host set on the slave).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <readerlib/unique_fd.h>

namespace sim {

class PtyLine {
 public:
  // Opens the pseudo-terminal and points `linkPath` at its slave (the
  // link's folder is created; an older link there is replaced). Null with a
  // message in `error` on failure.
  static std::unique_ptr<PtyLine> Open(const std::string& linkPath, std::string& error);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  int MasterFd() const { return master_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }
  bool IsOpen() const { return master_.Valid(); }

  // The host's current line speed in baud; 0 when it is not a standard rate.
  int HostBaudRate() const;
  // Non-blocking read from the host: the count read, 0 when nothing is
  // waiting, -1 when the line is gone.
  long Read(std::span<uint8_t> buffer);
  // Non-blocking write towards the host: the count written. Bytes the line
  // cannot take are lost, as on a UART nobody listens to.
  size_t Write(std::span<const uint8_t> bytes);
  // Closes the line: the host sees a hang-up.
  void Hangup();

 private:
  PtyLine(UniqueFd master, UniqueFd slaveKeeper, std::string slavePath, std::string linkPath);

  UniqueFd master_;
  UniqueFd slaveKeeper_;
  std::string slavePath_;
  std::string linkPath_;
};

}  // namespace sim
