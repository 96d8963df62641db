// libFuzzer target: channel value reading.
#include "values_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::channel_value_one(data, size);
  return 0;
}
