// The data of the reader's transparent command "t" as an ISO 14443 or
// ISO 15693 card sees them: a count, the option byte, then the bytes that
// go over the air. The cards answer with a count and their bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The bytes for the card after count and option; empty when the data are
// shorter than the header.
std::span<const uint8_t> AirBytes(std::span<const uint8_t> data);
uint8_t OptionByte(std::span<const uint8_t> data);

// A card's answer in the reader's form: count, then the bytes.
std::vector<uint8_t> CardAnswer(std::span<const uint8_t> bytes);

}  // namespace sim
