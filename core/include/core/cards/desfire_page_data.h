// The buffers the DESFire page exchanges with the reader library's DESFire
// and SAM engine: inputs built from hexadecimal fields, and the lists of
// application and file IDs read from the outputs.
//
// ASCII protocol: input and output are zero-terminated hexadecimal text.
// Binary protocol: both are counted, one length byte then the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace desfirepage {

// The input buffer for hexadecimal text (the fields concatenated): ASCII the
// text and its terminating zero; binary a length byte (half the text
// length) and one byte per pair of characters.
std::vector<uint8_t> CommandInput(std::string_view hex, bool binaryProtocol);

// The output as the terminal shows it: ASCII the text up to its zero;
// binary the bytes the length byte counts.
std::string_view ReplyOf(const uint8_t* output, bool binaryProtocol);

// The reply begins with the card's status 00h (ASCII "00").
bool StatusOk(const uint8_t* output, bool binaryProtocol);

// The application IDs of a Get Application IDs reply, six hexadecimal
// characters each: ASCII groups of 6 characters from character 2, binary
// groups of 3 bytes from byte 2 (after length and status) while a group's
// first byte lies within the reply. Only a reply with status 00h lists
// any: a failure marker or error status is no list of IDs.
std::vector<std::string> ApplicationIds(const uint8_t* output, bool binaryProtocol);

// The file IDs of a Get File IDs reply, two characters each: ASCII pairs
// from character 2, binary every byte from index 2 up to the reply length;
// as above only after status 00h.
std::vector<std::string> FileIds(const uint8_t* output, bool binaryProtocol);

// The reply to the SAM mode command echoes the mode: ASCII "0m", binary
// length 1 and the byte m.
bool EchoesMode(const uint8_t* output, uint8_t mode, bool binaryProtocol);

// The transmission factor of the SAM: 86h, or on Gemel 2 readers 18h for a
// Mifare/DESFire 8 SAM and 84h otherwise.
uint8_t TransmissionFactor(bool gemel2Reader, bool desfire8Sam);

}  // namespace desfirepage
