// Conversions between hexadecimal text and numbers or bytes, shared by
// every page that takes hexadecimal input and by the terminal.
//
// Byte strings are carried in std::string: in the ASCII protocol a field
// goes to the reader as text, in the binary protocol as bytes, and both
// travel through the same (pointer, length) pair of the reader library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads any run of characters as hexadecimal, case-insensitively. A
// character that is not a hexadecimal digit counts as 0 but keeps its
// position. The digit at position k from the right is shifted by 4*(k mod 8)
// bits and added, so a text longer than eight characters folds its leading
// digits onto the low ones ("123456789" gives 2345678Ah). Empty text gives 0.
uint32_t HexToNumber(std::string_view text);

// Two upper-case hexadecimal digits ("%02X").
std::string ByteToHex(uint8_t byte);

// Pads a fixed-width field on the left with '0' to `width` characters; a
// text of that width or longer is returned unchanged ("%02s", "%012s").
std::string PadLeftWithZeros(std::string_view text, std::size_t width);

// One byte per pair of characters taken from the left, each pair read as
// by HexToNumber; an odd last character is dropped.
std::string HexPairsToBytes(std::string_view text);

// A multi-byte hexadecimal field (block data, key, ...) for the wire: the
// text itself in the ASCII protocol, HexPairsToBytes of it in the binary
// protocol.
std::string EncodeField(std::string_view text, bool binaryProtocol);

// A one-byte hexadecimal field (sector, block, register, ...) for the wire:
// the text itself in the ASCII protocol, the low byte of HexToNumber in the
// binary protocol. An empty field gives nothing in either protocol.
std::string EncodeByteField(std::string_view text, bool binaryProtocol);
