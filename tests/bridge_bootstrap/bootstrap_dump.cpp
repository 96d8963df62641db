// Test helper: prints, as one JSON object, the bootstrap scripts assembled for
// the options given on the command line and the shared names they must use.
//
//   bridge_bootstrap_dump [--os NAME] [--key KEY] [--window LABEL] [--webview LABEL]
//                         [--freeze] [--https] [--zoom] [--plugin SOURCE]...
//
// Output: {"names": {role: spelling, ...}, "scripts": [{"source", "mainFrameOnly"}, ...]}
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bootstrap.hpp"
#include "util/json.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"

// Builds a BootstrapOptions from fixed defaults and the command line, assembles the scripts from
// it, and writes names and scripts to standard output as one JSON object. The defaults let it run
// with no arguments, and a repeated single-value option keeps its last value. Arguments are
// checked before anything is assembled, so a bad one ends with status 2 and a message on standard
// error, leaving standard output empty. Otherwise the status is 0, or 1 when the output stream is
// in a failed state after the write.
int main(int argc, char** argv) {
  morvel::bridge::BootstrapOptions options;
  options.os_name = "linux";
  options.invoke_key = "test-invoke-key";
  options.window_label = "main";
  options.webview_label = "main";
  std::vector<std::string> plugins;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A value option in last place fails this test and falls through to the final else, so argv is
    // not read past its end. Whatever follows a value option is taken as its value: "--os --zoom"
    // sets the system name to "--zoom".
    const bool has_value = i + 1 < argc;
    if (arg == "--freeze") {
      options.freeze_prototype = true;
    } else if (arg == "--https") {
      options.use_https_scheme = true;
    } else if (arg == "--zoom") {
      options.zoom_hotkeys = true;
    } else if (arg == "--os" && has_value) {
      options.os_name = argv[++i];
    } else if (arg == "--key" && has_value) {
      options.invoke_key = argv[++i];
    } else if (arg == "--window" && has_value) {
      options.window_label = argv[++i];
    } else if (arg == "--webview" && has_value) {
      options.webview_label = argv[++i];
    } else if (arg == "--plugin" && has_value) {
      plugins.emplace_back(argv[++i]);
    } else {
      std::cerr << "bridge_bootstrap_dump: unknown or incomplete argument " << arg << "\n";
      return 2;
    }
  }
  // Filled only once the loop is done: plugin_scripts takes views of these strings, and a growing
  // vector could move them. The plugins vector must outlive the bootstrap_scripts call.
  for (const std::string& p : plugins) options.plugin_scripts.emplace_back(p);

  namespace names = morvel::names;
  // The keys are role names that stay fixed for the reader of the JSON, while the spellings follow
  // the header. The last entry is a size limit, not a spelling.
  morvel::json::object names_json{
      {"bridgeGlobal", names::kBridgeGlobal},
      {"shellPresenceFlag", names::kShellPresenceFlag},
      {"patternDescriptor", names::kPatternDescriptor},
      {"eventSupportGlobal", names::kEventSupportGlobal},
      {"listenersFunction", names::kListenersFunction},
      {"listenersObject", names::kListenersObject},
      {"invokeKeyField", names::kInvokeKeyField},
      {"toBridgeMethodKey", names::kToBridgeMethodKey},
      {"dragRegionAttribute", names::kDragRegionAttribute},
      {"messageHandler", names::kMessageHandler},
      {"bridgeScheme", names::kBridgeScheme},
      {"callbackHeader", names::kCallbackHeader},
      {"errorHeader", names::kErrorHeader},
      {"invokeKeyHeader", names::kInvokeKeyHeader},
      {"responseStatusHeader", names::kResponseStatusHeader},
      {"channelFetchCommand", names::kChannelFetchCommand},
      {"maxMessageBytes", morvel::limits::kMaxMessageBytes},
  };
  morvel::json::array scripts;
  // Array order is the order bootstrap_scripts returns, so a script's index means the same here as
  // in the C++ tests.
  for (const auto& s : morvel::bridge::bootstrap_scripts(options)) {
    scripts.push_back(morvel::json::object{{"source", s.source}, {"mainFrameOnly", s.main_frame_only}});
  }
  std::cout << morvel::json::serialize(morvel::json::object{{"names", names_json}, {"scripts", scripts}});
  return std::cout ? 0 : 1;
}
