// The reader model: one object per identified reader, bound to its channel
// (not owned). It does what its family's profile says: named commands go out
// as the family's wire commands. One thin subclass per firmware family
// names the model and picks the profile.
#pragma once

#include "readerlib/internal/family_profile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace readerlib {

class CCommSerial;

// Communication settings a reader takes over at its next restart.
struct CommSettings {
  int32_t baudRate = 9600;
  uint8_t binary = 0;
  uint8_t station = 1;
};

inline constexpr size_t kVersionTextMax = 99;
inline constexpr size_t kDeviceIdMax = 19;

}  // namespace readerlib

// The reader handle of the function interface; the family models derive
// from it inside the library.
class CReaderClass {
 public:
  CReaderClass(readerlib::CCommSerial* channel, const readerlib::FamilyProfile& profile)
      : channel(channel), profile(profile) {}
  virtual ~CReaderClass() = default;

  // Turns a command name and its data into the family's wire command and
  // data; a name outside the catalogue is left unchanged.
  void Translate(std::string& name, std::vector<uint8_t>& data);
  void ApplyCommSettings(const readerlib::CommSettings& settings);
  // Reads the station and device ID where the family has registers.
  void Initialise();
  // Translates and sends one command; bytes written (SendFrame's result), 0
  // when the command or data is too long to send.
  int Send(const char* command, const void* data, int32_t length);
  virtual void Receive(uint8_t* reply, int32_t* length);
  virtual void ReceiveTimeout(uint8_t* reply, int32_t* length, int32_t timeoutMs);

  bool Ascii() const;

  readerlib::CCommSerial* channel;
  const readerlib::FamilyProfile& profile;
  std::string versionText;
  std::string deviceIdText;
  uint8_t stationId = 1;
  uint8_t broadcast = 0;

 private:
  // Reads the station register and the device-ID registers.
  void InitialiseFromRegisters();

  // Register access through the model's own Send and the channel's receive.
  void RequestRegister(uint8_t address, uint8_t* reply, int32_t* length);
  uint8_t ReadRegister(uint8_t address);
  void WriteRegister(uint8_t address, uint8_t value);

  void WriteCommRegisters(const readerlib::CommSettings& settings);
  // Makes the reader take over the written settings with "ox"; a reader that
  // does not know "ox" is reset instead.
  void ActivateCommSettings();
  void Reset();
};
