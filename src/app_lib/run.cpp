#include "app_lib/run.hpp"

#include <cstdlib>

namespace morvel::app_lib {

void run() { std::exit(0); }

}  // namespace morvel::app_lib
