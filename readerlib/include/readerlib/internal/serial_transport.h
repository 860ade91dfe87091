// The byte transport under a serial channel: a platform port with the
// read time-out shapes the channel relies on. Tests substitute a scripted
// transport; the program uses PosixSerialPort.
#pragma once

#include <cstdint>
#include <string>

namespace readerlib {

// How long one Read may wait. With `immediate` a read returns at once with
// the bytes already waiting. Otherwise the first byte may take up to
// totalConstantMs + totalPerByteMs x requested bytes, and the read ends when
// no further byte arrives within intervalMs of the previous one. With
// `untilFirstBytes` the read ends as soon as any bytes have arrived, with all
// that are waiting by then, and the first byte may take totalConstantMs +
// totalPerByteMs.
struct ReadTimeouts {
  bool immediate = true;
  uint32_t intervalMs = 0;
  uint32_t totalPerByteMs = 0;
  uint32_t totalConstantMs = 0;
  bool untilFirstBytes = false;
};

class SerialTransport {
 public:
  virtual ~SerialTransport() = default;

  // Opens the device exclusively and configures a raw 8N1 line at the rate.
  // On failure returns false and LastError() tells why (an errno value).
  virtual bool Open(const std::string& devicePath, int32_t baudRate) = 0;
  virtual bool IsOpen() const = 0;
  // Lowers DTR and RTS and closes. Returns the platform result of closing.
  virtual int Close() = 0;
  // Changes only the line's rate. False when the port refuses it.
  virtual bool SetBaudRate(int32_t baudRate) = 0;
  virtual int Write(const uint8_t* bytes, int count) = 0;
  virtual int Read(uint8_t* buffer, int maxCount, const ReadTimeouts& timeouts) = 0;
  // Discards pending input and output.
  virtual void Purge() = 0;
  // errno of the last failure of the port; 0 while it works.
  virtual int LastError() const = 0;
};

}  // namespace readerlib
