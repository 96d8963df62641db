# Run by CPack after it has staged the files and after the packaging marker
# step, before it makes the disk image: the staged copy of the bundle is
# signed again, so that its signature covers the program exactly as packaged
# (its extended attributes cleared first), and the signature is checked. Before that the staged program is stripped when
# CPACK_STRIP_FILES asks for it (CMake's install leaves a bundle's program as
# built). The build's own bundle is left as built. Does nothing unless a
# bundle is packaged (CPACK_MORVEL_BUNDLE, set on macOS).
if(NOT CPACK_MORVEL_BUNDLE)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/MorvelApple.cmake)

file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(bundles)
foreach(path IN LISTS staged)
  get_filename_component(name "${path}" NAME)
  if(IS_DIRECTORY "${path}" AND name STREQUAL CPACK_MORVEL_BUNDLE)
    list(APPEND bundles "${path}")
  endif()
endforeach()
list(LENGTH bundles count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "signing: ${count} copies of ${CPACK_MORVEL_BUNDLE} staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
set(program "${bundles}/Contents/MacOS/${CPACK_MORVEL_BUNDLE_EXECUTABLE}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "signing: ${program} was not staged")
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "signing: ${what} failed (${status}): ${ARGN}")
  endif()
endfunction()

if(CPACK_STRIP_FILES AND CPACK_MORVEL_STRIP)
  run("stripping the program" "${CPACK_MORVEL_STRIP}" -u -r "${program}")  # as CMake strips a program it installs
endif()
morvel_clear_attributes_command(clear "${bundles}")
run("clearing the staged bundle's extended attributes" ${clear})
morvel_codesign_command(sign "${CPACK_MORVEL_CODESIGN_IDENTITY}" "${CPACK_MORVEL_ENTITLEMENTS}" "${bundles}")
run("signing the staged bundle" ${sign})
run("checking the signature" codesign --verify --deep --strict "${bundles}")
message(STATUS "signing: the staged ${CPACK_MORVEL_BUNDLE} is signed")
