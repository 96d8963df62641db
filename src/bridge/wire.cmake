# The bridge's wire layer: pure functions that read bridge-scheme requests and
# fallback messages and write responses and reply scripts. Included from the
# bridge's build file and from the standalone fuzz build, hence paths relative
# to this file.
add_library(morvel_bridge_wire STATIC
  ${CMAKE_CURRENT_LIST_DIR}/protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fallback_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_delivery.cpp)
# The seam's scheme request and response, headers only.
morvel_layer(morvel_bridge_wire bridge SEES shell/platform)
target_link_libraries(morvel_bridge_wire PUBLIC morvel_util)
morvel_warnings(morvel_bridge_wire)
