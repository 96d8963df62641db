# cmake -DSCRIPT=<MorvelMarkPackage.cmake> -DMARKER=<marker as built> -DWORK=<folder>
#       -P mark_package_test.cmake
# The marking step on staged programs that hold the marker once, never, twice,
# and for a generator that names no kind.
set(marker "${MARKER}")
string(LENGTH "${marker}" length)
math(EXPR length "${length} - 3")
string(SUBSTRING "${marker}" 0 ${length} prefix)
set(marked "${prefix}DEB")

# Stages a program with `content`, runs the step for `generator`; sets
# `status`, `output` and `after` (the program's content afterwards).
function(mark name generator content)
  set(top ${WORK}/${name})
  file(REMOVE_RECURSE ${top})
  file(WRITE ${top}/stage/usr/bin/morvel "${content}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCPACK_GENERATOR=${generator} -DCPACK_TOPLEVEL_DIRECTORY=${top}
      -DCPACK_TEMPORARY_INSTALL_DIRECTORY=${top}/stage -DCPACK_PACKAGING_INSTALL_PREFIX=/usr
      -DCPACK_MORVEL_PROGRAM=bin/morvel -DCPACK_MORVEL_MARKER=${marker} -DCPACK_MORVEL_KIND_DEB=DEB
      -P ${SCRIPT}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${top}/stage/usr/bin/morvel now)
  set(status ${result} PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
  set(after "${now}" PARENT_SCOPE)
endfunction()

# Once: the last three letters become the kind, nothing else changes.
mark(once DEB "head ${marker} tail")
if(NOT status EQUAL 0 OR NOT after STREQUAL "head ${marked} tail")
  message(SEND_ERROR "once: status ${status}, content '${after}'\n${output}")
endif()

# Never, or twice: the step fails loudly and leaves the program as it was.
foreach(case IN ITEMS "never;head tail;not found" "twice;${marker} and ${marker};found more than once"
                      "already;${marked};not found")
  list(GET case 0 name)
  list(GET case 1 content)
  list(GET case 2 reason)
  mark(${name} DEB "${content}")
  if(status EQUAL 0 OR NOT output MATCHES "${reason}" OR NOT after STREQUAL "${content}")
    message(SEND_ERROR "${name}: status ${status}, content '${after}'\n${output}")
  endif()
endforeach()

# A generator without a kind (the macOS disk image) keeps the marker as built.
mark(image DragNDrop "head ${marker} tail")
if(NOT status EQUAL 0 OR NOT after STREQUAL "head ${marker} tail")
  message(SEND_ERROR "image: status ${status}, content '${after}'\n${output}")
endif()
