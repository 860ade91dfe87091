// The fields of a Mifare sector login and of value-block commands as the
// card pages send them: padding of the key field and the wire data of the
// login and of the value-block commands in either protocol.
#pragma once

#include <string>
#include <string_view>

namespace cards {

// A key field holding exactly this sends a carriage return: the login then
// uses the key stored in the reader.
inline constexpr std::string_view kStoredKeyMark = "<CR>";

// The key field after it lost the focus: padded with '0' to 12 characters,
// except when it is empty, the stored-key mark or exactly 8 characters long
// (such keys are taken as typed).
std::string PadKeyField(std::string_view key);

// Login data: the sector (one byte), the key type when the type field is
// not empty (one byte), then the key, or a single CR for the stored-key
// mark. ASCII protocol: the texts; binary protocol: their bytes.
std::string LoginData(std::string_view sector, std::string_view type, std::string_view key, bool binaryProtocol);

// A block number followed by a value ("write vblock", "inc vblock",
// "dec vblock"): ASCII the texts concatenated, binary the block byte and one
// byte per pair of value digits, in the order typed (the page never
// reorders bytes).
std::string BlockValueData(std::string_view block, std::string_view value, bool binaryProtocol);

// "copy vblock": the source block then the destination block.
std::string CopyBlockData(std::string_view source, std::string_view destination, bool binaryProtocol);

}  // namespace cards
