// libFuzzer target: bridge-scheme requests.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::bridge_request_one(data, size);
  return 0;
}
