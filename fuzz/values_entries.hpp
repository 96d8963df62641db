#pragma once
// Entry points shared by the libFuzzer targets and the seed regression test,
// for page values read outside the wire layer. Each takes one input and aborts
// when an invariant of the result does not hold.
#include <cstddef>
#include <cstdint>

namespace morvel::fuzz {

// Input: a JSON text, read as a window record (the shape a window is created
// from). A text that is not JSON is skipped; a record that does not read has a
// failure text.
void window_record_one(const std::uint8_t* data, std::size_t size);

// Input: any text, read as a channel value. The answer agrees with a plain
// reading of the format (the prefix, then a decimal unsigned 32-bit number
// with at most one leading "+"), and a refusal quotes the value.
void channel_value_one(const std::uint8_t* data, std::size_t size);

// Input: a JSON text, taken as a command's arguments. Every member, and a few
// absent keys, is decoded as each argument type the commands use: a failure
// always carries the invalid-args text naming the key and the command.
void args_one(const std::uint8_t* data, std::size_t size);

}  // namespace morvel::fuzz
