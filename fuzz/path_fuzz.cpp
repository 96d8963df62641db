// libFuzzer target: the path functions.
#include "path_entry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::path_one(data, size);
  return 0;
}
