#pragma once

namespace morvel::app_lib {

// Starts the application on the main thread; never returns while it runs.
[[noreturn]] void run();

}  // namespace morvel::app_lib
