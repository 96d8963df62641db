/*
 * Strips menu mnemonic markers in one left-to-right pass, pairing ampersands as they come: "&&&x"
 * gives "&x".
 */
#include "util/mnemonic.hpp"

namespace morvel::util {

std::string strip_mnemonic(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      out += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

}  // namespace morvel::util
