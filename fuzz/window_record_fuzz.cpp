// libFuzzer target: window record reading.
#include "values_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::window_record_one(data, size);
  return 0;
}
