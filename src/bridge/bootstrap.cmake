# The page bootstrap scripts: the .js templates under scripts/, embedded at build
# time, and bootstrap.cpp, which assembles them for one web view.
block()
  set(dir ${PROJECT_SOURCE_DIR}/src/bridge)
  set(files
    message_handler.js shell_presence.js invoke.js metadata.js
    freeze_prototype.js pattern.js dispatcher.js core.js event_dispatch.js
    path.js event.js drag_region.js print.js zoom_hotkeys.js)
  set(pairs)
  foreach(file IN LISTS files)
    list(APPEND pairs "${file}=${dir}/scripts/${file}")
  endforeach()

  add_library(morvel_bridge_bootstrap STATIC ${dir}/bootstrap.cpp)
  morvel_embed(morvel_bridge_bootstrap NAMESPACE morvel::bridge::generated TABLE bootstrap_templates
               FILES ${pairs})
  # The seam's script type, headers only.
  morvel_layer(morvel_bridge_bootstrap bridge SEES shell/platform)
  target_link_libraries(morvel_bridge_bootstrap PUBLIC morvel_context morvel_util)
  morvel_warnings(morvel_bridge_bootstrap)
endblock()
