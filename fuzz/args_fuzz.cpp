// libFuzzer target: command argument decoding.
#include "values_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::args_one(data, size);
  return 0;
}
