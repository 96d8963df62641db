#pragma once
// Entry points shared by the libFuzzer targets and the seed regression test.
// Each takes one input, runs it through the wire layer and aborts when an
// invariant of the result does not hold.
#include <cstddef>
#include <cstdint>

namespace morvel::fuzz {

// Input: "<METHOD> <URI>\n", header lines "<Name>: <value>\n" up to an empty
// line, then the body. The names "@c", "@e", "@k" stand for the callback,
// error-callback and invoke-key headers ("@C", "@E", "@K": the same, lower-case).
void bridge_request_one(const std::uint8_t* data, std::size_t size);

// Input: the posted text; the text "@key" in quotes stands for the invoke-key
// field's name.
void fallback_message_one(const std::uint8_t* data, std::size_t size);

}  // namespace morvel::fuzz
