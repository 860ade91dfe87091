// Protected card data: MACs and cryptograms for data sent to the card, MAC
// checks and deciphering for data received from it. The engine computes
// them itself (LocalProtector) or lets the SAM do it in SAM mode 1
// (SamProtector).
#pragma once

#include <span>

#include "desfire/access_rights.h"
#include "desfire/outcome.h"

namespace readerlib {

class DataProtector {
 public:
  virtual ~DataProtector() = default;

  // The data, their CRC and zero padding, deciphered in send mode.
  virtual Result<ByteString> Encipher(std::span<const uint8_t> plain) = 0;
  // The 4-byte MAC over the data.
  virtual Result<ByteString> Mac(std::span<const uint8_t> data) = 0;
  // Nothing when the MAC belongs to the data.
  virtual Failure VerifyMac(std::span<const uint8_t> data, std::span<const uint8_t> mac) = 0;
  // The plain data of a cryptogram from the card; `plainLength` 0 when the
  // length is not known in advance (a whole file was read).
  virtual Result<ByteString> Decipher(std::span<const uint8_t> cipher, size_t plainLength) = 0;
};

// Data as they go to the card: plain, with a MAC appended, or enciphered.
Result<ByteString> ProtectForSending(DataProtector& protector, Protection protection, std::span<const uint8_t> data);
// Data as the card sent them, with the MAC checked and removed, or deciphered.
Result<ByteString> UnprotectReceived(DataProtector& protector, Protection protection, std::span<const uint8_t> received,
                                     size_t plainLength);

}  // namespace readerlib
