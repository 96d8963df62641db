# Run by CPack after it has staged the files and before it makes the package:
# writes the package kind (CPACK_MORVEL_KIND_<generator>, three letters) over
# the last three letters of the packaging marker in the staged program. The
# build's own program is left as built. Fails unless the marker, as built, is
# found in the program exactly once.
set(kind "${CPACK_MORVEL_KIND_${CPACK_GENERATOR}}")
if(kind STREQUAL "")
  return()
endif()

set(program "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_MORVEL_PROGRAM}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "packaging marker: ${program} was not staged")
endif()
string(LENGTH "${kind}" kind_length)
if(NOT kind_length EQUAL 3)
  message(FATAL_ERROR "packaging marker: the kind must be three letters, not '${kind}'")
endif()

# The byte offset of the one occurrence of `text` in the file; empty when it
# does not occur, "several" when it occurs more than once.
function(offset_of_once path text out)
  file(READ "${path}" bytes HEX)  # two hex digits a byte
  string(HEX "${text}" pattern)
  string(FIND "${bytes}" "${pattern}" first)
  string(FIND "${bytes}" "${pattern}" last REVERSE)
  math(EXPR odd "${first} % 2")
  if(first EQUAL -1 OR odd)  # a match across byte boundaries is no match
    set(${out} "" PARENT_SCOPE)
  elseif(first EQUAL last)
    math(EXPR offset "${first} / 2")
    set(${out} "${offset}" PARENT_SCOPE)
  else()
    set(${out} "several" PARENT_SCOPE)
  endif()
endfunction()

offset_of_once("${program}" "${CPACK_MORVEL_MARKER}" at)
if(at STREQUAL "" OR at STREQUAL "several")
  if(at STREQUAL "")
    set(found "not found")
  else()
    set(found "found more than once")
  endif()
  message(FATAL_ERROR "packaging marker: '${CPACK_MORVEL_MARKER}' ${found} in ${program}")
endif()

string(LENGTH "${CPACK_MORVEL_MARKER}" marker_length)
math(EXPR prefix_length "${marker_length} - 3")
string(SUBSTRING "${CPACK_MORVEL_MARKER}" 0 ${prefix_length} prefix)
math(EXPR kind_at "${at} + ${prefix_length}")
set(kind_file "${CPACK_TOPLEVEL_DIRECTORY}/morvel-package-kind")
file(WRITE "${kind_file}" "${kind}")
execute_process(
  COMMAND dd "of=${program}" bs=1 "seek=${kind_at}" count=3 conv=notrunc status=none
  INPUT_FILE "${kind_file}"
  RESULT_VARIABLE status)
file(REMOVE "${kind_file}")
offset_of_once("${program}" "${prefix}${kind}" now)
if(NOT status EQUAL 0 OR NOT now STREQUAL "${at}")
  message(FATAL_ERROR "packaging marker: could not write '${kind}' into ${program}")
endif()
message(STATUS "packaging marker: ${CPACK_MORVEL_PROGRAM} carries the kind ${kind}")
