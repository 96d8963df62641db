# morvel_build_config(<folder>): writes <folder>/generated/build_config.hpp, the
# build settings baked into the program. Used by the context library and by
# the standalone fuzz build.
function(morvel_build_config folder)
  if(MORVEL_SERVICE_URL MATCHES "\\)morvel_text\"")
    message(FATAL_ERROR "MORVEL_SERVICE_URL contains a sequence that cannot be embedded")
  endif()
  file(CONFIGURE OUTPUT ${folder}/generated/build_config.hpp CONTENT [[
#pragma once
// Generated from the build settings. Do not edit.
#include <string_view>
namespace morvel::context::build_config {
inline constexpr std::string_view kServiceAddress = R"morvel_text(@MORVEL_SERVICE_URL@)morvel_text";
}
]] @ONLY)
endfunction()
