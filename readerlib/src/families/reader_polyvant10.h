// Readers of the Polyvant 1 firmware family.
#pragma once

#include "reader/reader_class.h"

class CReaderPolyvant10 final : public CReaderClass {
 public:
  using CReaderClass::CReaderClass;
  void Translate(std::string& name, std::vector<uint8_t>& data) override;
  void ApplyCommSettings(const CommSettings& settings) override;
  void Initialise() override;
  int Send(const char* command, const void* data, int32_t length) override;
};
