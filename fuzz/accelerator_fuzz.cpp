// libFuzzer target: shortcut texts.
#include "menu_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::accelerator_one(data, size);
  return 0;
}
