// The reader model: one object per identified reader, bound to its channel
// (not owned). One subclass per firmware family turns named commands into
// the family's wire commands.
#pragma once

#include "families/command_catalogue.h"
#include "families/iso_header.h"

#include <cstdint>
#include <string>
#include <vector>

class CCommSerial;

// Communication settings a reader takes over at its next restart.
struct CommSettings {
  int32_t baudRate = 9600;
  uint8_t binary = 0;
  uint8_t station = 1;
};

// Where a family keeps its communication settings.
struct CommRegisters {
  uint8_t station;
  uint8_t baudRate;
  uint8_t protocol;
  uint8_t baudCodeMask;     // bits of the baud register that hold the code
  int32_t highestBaudRate;  // rates above this one give code 0
};

inline constexpr size_t kVersionTextMax = 99;
inline constexpr size_t kDeviceIdMax = 19;

class CReaderClass {
 public:
  explicit CReaderClass(CCommSerial* channel) : channel(channel) {}
  virtual ~CReaderClass() = default;

  // Turns a command name and its data into the family's wire command and
  // data; a name outside the catalogue is left unchanged.
  virtual void Translate(std::string& name, std::vector<uint8_t>& data) = 0;
  virtual void ApplyCommSettings(const CommSettings& settings) = 0;
  virtual void Initialise() = 0;
  // Translates and sends one command; bytes written (SendFrame's result), 0
  // when the command or data is too long to send.
  virtual int Send(const char* command, const void* data, int32_t length) = 0;
  virtual void Receive(uint8_t* reply, int32_t* length);
  virtual void ReceiveTimeout(uint8_t* reply, int32_t* length, int32_t timeoutMs);

  bool Ascii() const;

  CCommSerial* channel;
  const char* modelName = "";  // the class name, for people and logs
  std::string versionText;
  std::string deviceIdText;
  uint8_t stationId = 1;
  uint8_t broadcast = 0;

 protected:
  // Translation through a family's wire table.
  void TranslateWithTable(const WireTable& table, IsoDialect dialect, std::string& name, std::vector<uint8_t>& data);
  // Send without or with the carriage return that "multiselect" needs.
  int SendPlain(const char* command, const void* data, int32_t length);
  int SendWithMultiselectReturn(const char* command, const void* data, int32_t length);
  // Reads the station register and the device-ID registers 00h..lastIdRegister.
  void InitialiseFromRegisters(uint8_t stationRegister, uint8_t lastIdRegister);
  // Station ID 0 and device ID "N/A", without traffic.
  void InitialiseWithoutRegisters();

  // Register access through the model's own Send and the channel's receive.
  void RequestRegister(uint8_t address, uint8_t* reply, int32_t* length);
  uint8_t ReadRegister(uint8_t address);
  void WriteRegister(uint8_t address, uint8_t value);

  void WriteCommRegisters(const CommRegisters& registers, const CommSettings& settings);
  // Makes the reader take over the written settings with "ox"; a reader that
  // does not know "ox" is reset instead.
  void ActivateCommSettings();
  void Reset();

 private:
  int SendTranslated(const char* command, const void* data, int32_t length, bool multiselectReturn);
};
