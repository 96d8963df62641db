# Each layer sees itself and what lies below it, and the build holds it.
#
# morvel_layer(<target> <folder> [SEES <folder>...])
#   <target> is a library of the layer src/<folder> ("shell", "shell/platform").
#   Its include path gets the layer's root: a folder of the build tree that
#   holds src/<folder> alone, under the same relative path, through a symbolic
#   link (<build>/layers/shell/shell -> src/shell). The root is passed on to
#   whatever links the target, so a target sees its own layer and the layers of
#   the libraries it links, and nothing else: the arrows of
#   target_link_libraries are the include path. A `#include "bridge/..."` in
#   src/shell/ does not compile, because the shell does not link the bridge.
#   SEES adds the roots of lower layers whose headers the target uses without
#   linking their library (value types only, no code).
#   Reports and debug information keep naming headers by their place in src/.
#
# Sources include from a layer's root down ("shell/app.hpp"), never with "..".

cmake_path(SET MORVEL_LAYER_SOURCE_DIR NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../src")

# morvel_layer_root(<variable> <folder>): the root of src/<folder>, made if missing.
function(morvel_layer_root out folder)
  set(dir ${MORVEL_LAYER_SOURCE_DIR}/${folder})
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "morvel_layer: src/${folder} is not a folder")
  endif()
  string(REPLACE "/" "-" name "${folder}")
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  set(link ${root}/${folder})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(NOT current STREQUAL dir)
      file(REMOVE ${link})  # a build folder reused for a moved source tree
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    cmake_path(GET link PARENT_PATH parent)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${dir} ${link} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(morvel_layer target folder)
  cmake_parse_arguments(L "" "" "SEES" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    set(scope PRIVATE)  # nothing links it
  else()
    set(scope PUBLIC)
  endif()
  foreach(each IN ITEMS ${folder} ${L_SEES})
    morvel_layer_root(root ${each})
    target_include_directories(${target} ${scope} ${root})
    target_compile_options(${target} ${scope} "-ffile-prefix-map=${root}/=src/")
  endforeach()
endfunction()
