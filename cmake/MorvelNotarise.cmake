# Run by CPack once it has made the package: with a notary profile
# (CPACK_MORVEL_NOTARY_PROFILE, from MORVEL_NOTARY_PROFILE) each package is
# submitted to Apple's notary service, and once accepted its ticket is stapled
# to it and checked, so that Gatekeeper accepts the image without asking the
# network. Does nothing without a profile (an ad hoc or unnotarised build).
if(NOT CPACK_MORVEL_NOTARY_PROFILE)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/MorvelApple.cmake)

if(NOT CPACK_PACKAGE_FILES)
  message(FATAL_ERROR "notarising: CPack names no package")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  morvel_notarise_commands(commands "${CPACK_MORVEL_NOTARY_PROFILE}" "${package}")
  foreach(command IN LISTS commands)
    string(REPLACE "|" ";" command "${command}")
    execute_process(COMMAND ${command} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "notarising: ${command} failed (${status})")
    endif()
  endforeach()
  message(STATUS "notarising: ${package} is notarised and its ticket stapled")
endforeach()
