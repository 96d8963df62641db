#pragma once
// Entry points of the menu family's libFuzzer targets, shared with the seed
// regression test. Each aborts when an invariant of the result does not hold.
#include <cstddef>
#include <cstdint>

namespace morvel::fuzz {

// Input: a shortcut text.
void accelerator_one(const std::uint8_t* data, std::size_t size);

// Input: a JSON text, decoded as item payloads, the options of `new`, an icon
// and a position.
void menu_payload_one(const std::uint8_t* data, std::size_t size);

}  // namespace morvel::fuzz
