// libFuzzer target: fallback messages and the scripts that answer them.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::fallback_message_one(data, size);
  return 0;
}
