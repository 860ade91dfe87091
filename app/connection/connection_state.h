// The connection state that every page and tool window reads. It lives once,
// in the application object; only connection management (and the PC/SC
// channel) changes it.
#pragma once

#include <cstdint>
#include <string>

class CCommClass;
class CReaderClass;

struct ConnectionState {
  std::string deviceName = "com";  // text of the selected device-list entry
  bool pcscMode = false;           // the device is a PC/SC reader, not a serial port
  bool readerOpen = false;
  CCommClass* channel = nullptr;   // open serial channel; none in PC/SC mode
  CReaderClass* reader = nullptr;  // identified reader model; none in PC/SC mode
  int familyIndex = -1;            // family row of the open reader (see page_table.h)
  bool asciiProtocol = true;       // the open serial reader speaks the ASCII protocol
  uint8_t station = 0xFF;          // station addressed on the line; FFh is every reader

  bool SerialReaderOpen() const { return readerOpen && !pcscMode; }
};
