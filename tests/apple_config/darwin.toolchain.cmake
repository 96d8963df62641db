# Configures the project as for macOS on Linux, for tests/apple_config:
# nothing is compiled or linked, and the tools that change or sign a program
# are stubs (stubs/). MORVEL_APPLE_ARCHITECTURE, MORVEL_APPLE_CC and
# MORVEL_APPLE_CXX come from apple_config_check.py.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVEL_APPLE_ARCHITECTURE MORVEL_APPLE_CC MORVEL_APPLE_CXX)
set(CMAKE_SYSTEM_PROCESSOR ${MORVEL_APPLE_ARCHITECTURE})
set(CMAKE_C_COMPILER ${MORVEL_APPLE_CC})
set(CMAKE_CXX_COMPILER ${MORVEL_APPLE_CXX})
set(CMAKE_OBJCXX_COMPILER ${MORVEL_APPLE_CXX})
set(CMAKE_C_COMPILER_WORKS ON)
set(CMAKE_CXX_COMPILER_WORKS ON)
set(CMAKE_OBJCXX_COMPILER_WORKS ON)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_STRIP ${CMAKE_CURRENT_LIST_DIR}/stubs/strip)
set(CMAKE_INSTALL_NAME_TOOL ${CMAKE_CURRENT_LIST_DIR}/stubs/install_name_tool)
set(MORVEL_LIPO ${CMAKE_CURRENT_LIST_DIR}/stubs/lipo CACHE FILEPATH "lipo (a stub)")
# No SDK here: a universal build is given the root for each architecture's.
if(NOT DEFINED CMAKE_APPLE_ARCH_SYSROOTS)
  foreach(architecture IN LISTS CMAKE_OSX_ARCHITECTURES)
    list(APPEND CMAKE_APPLE_ARCH_SYSROOTS /)
  endforeach()
endif()
