// Readers running their bootloader: they know only "reset" and "version".
#pragma once

#include "reader/reader_class.h"

class CReaderBootloader01 final : public CReaderClass {
 public:
  using CReaderClass::CReaderClass;
  void Translate(std::string& name, std::vector<uint8_t>& data) override;
  void ApplyCommSettings(const CommSettings& settings) override;
  void Initialise() override;
  int Send(const char* command, const void* data, int32_t length) override;
};
