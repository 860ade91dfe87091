/*
 * Copies the version text, terminator included, into the caller's buffer.
 */
#include "readerlib/reader.h"

#include <cstring>

char* ReaderLibraryVersion(char* text) {
  if (text != nullptr) std::strcpy(text, READERLIB_VERSION);
  return text;
}
