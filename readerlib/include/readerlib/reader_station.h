// The reader model's own station ID, beside the function interface of
// reader.h.
#pragma once

#include <cstdint>

class CReaderClass;

// The reader's own station ID as identification read it from its station
// register (the address it was opened with when it has none); 0 without
// reader.
uint8_t ReaderGetStation(CReaderClass* reader);
