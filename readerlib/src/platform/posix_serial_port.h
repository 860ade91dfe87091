// Serial port on a POSIX terminal device: exclusive open, raw 8N1, no flow
// control, waits with poll() so that waiting never spins the processor.
#pragma once

#include "readerlib/internal/serial_transport.h"

namespace readerlib {

class PosixSerialPort final : public SerialTransport {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool Open(const std::string& devicePath, int32_t baudRate) override;
  bool IsOpen() const override { return fd_ >= 0; }
  int Close() override;
  bool SetBaudRate(int32_t baudRate) override;
  int Write(const uint8_t* bytes, int count) override;
  int Read(uint8_t* buffer, int maxCount, const ReadTimeouts& timeouts) override;
  void Purge() override;
  int LastError() const override { return lastError_; }

 private:
  bool ConfigureRawLine(int32_t baudRate);
  void SetModemLine(int line, bool on);
  // Reads what is waiting without blocking; -1 when the device failed.
  int ReadAvailable(uint8_t* buffer, int maxCount);
  // The same, also telling a hung-up line from a quiet one.
  int ReadWithoutWaiting(uint8_t* buffer, int maxCount);
  bool LineHungUp() const;
  // Waits up to `ms` for input; false on time-out or when the device failed.
  bool WaitReadable(int ms);
  void Fail(int error);

  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace readerlib
