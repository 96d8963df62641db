# morvel_embed(<target> NAMESPACE <ns> TABLE <name> FILES <key>=<path>...)
# Generates a source that holds the files as a table and adds it to <target>.
function(morvel_embed target)
  cmake_parse_arguments(E "" "NAMESPACE;TABLE" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${E_TABLE}.cpp)
  set(deps)
  foreach(pair IN LISTS E_FILES)
    string(FIND "${pair}" "=" eq)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${pair}" ${start} -1 path)
    list(APPEND deps ${path})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND morvel_embed ${out} ${E_NAMESPACE} ${E_TABLE} ${E_FILES}
    DEPENDS morvel_embed ${deps}
    COMMENT "Embedding ${E_TABLE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
