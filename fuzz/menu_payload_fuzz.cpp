// libFuzzer target: item payloads, options, icons and positions of the menu family.
#include "menu_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvel::fuzz::menu_payload_one(data, size);
  return 0;
}
