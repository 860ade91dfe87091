// One reader opened from the command line: the same opening as the desktop
// program (detection or manual settings, station scan, identification),
// and the goodbye before the port is released.
#pragma once

#include "cli_options.h"

#include <string>

#include <readerlib/reader.h>

class ReaderSession {
 public:
  explicit ReaderSession(const CliOptions& options) : options_(options) {}
  ~ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // Opens and identifies; on failure prints the error on stderr.
  bool Open();
  // Closes and opens again, as the desktop terminal does for "x" and "reset".
  bool Reopen();
  void Close();

  CCommClass* Channel() const { return channel_; }
  CReaderClass* Reader() const { return reader_; }
  bool Ascii() const { return ReaderGetProtocol(channel_) == kProtocolAscii; }
  uint8_t Station() const { return station_; }
  int FamilyRow() const { return familyRow_; }
  std::string Version() const;
  std::string DeviceId() const;

 private:
  const CliOptions& options_;
  CCommClass* channel_ = nullptr;
  CReaderClass* reader_ = nullptr;
  uint8_t station_ = kBroadcastStation;
  int familyRow_ = 0;
};
