// Status bytes of the DESFire native command set.
#pragma once

#include <cstdint>

namespace sim {

enum class DesfireStatus : uint8_t {
  kOk = 0x00,
  kNoChanges = 0x0C,            // commit or abort without pending changes
  kOutOfEeprom = 0x0E,
  kIllegalCommand = 0x1C,       // unknown command, or not at this level
  kIntegrityError = 0x1E,       // MAC, CRC or padding of received data wrong
  kNoSuchKey = 0x40,
  kLengthError = 0x7E,
  kCryptoError = 0x97,          // the random generator failed
  kPermissionDenied = 0x9D,     // file access rights or frozen settings
  kParameterError = 0x9E,
  kApplicationNotFound = 0xA0,
  kAuthenticationError = 0xAE,  // wrong cryptogram, or a master key session is needed
  kAdditionalFrame = 0xAF,
  kBoundaryError = 0xBE,
  kCommandAborted = 0xCA,       // a continuation frame with nothing to continue
  kCountError = 0xCE,           // no room for another application
  kDuplicateError = 0xDE,
  kFileNotFound = 0xF0,
};

}  // namespace sim
