#pragma once
// Every literal spelling that page scripts and the native side share, and every
// text that names the shell itself, defined once. The bootstrap scripts receive
// these through generated constants (see bridge/scripts), never by copy.
#include <string_view>

namespace morvel::names {

// The shell's own scheme; pages served from "<own scheme>://localhost/" are local.
inline constexpr std::string_view kOwnScheme = "morvel";
inline constexpr std::string_view kOwnHost = "localhost";
// The bridge scheme is fixed by the wire protocol.
inline constexpr std::string_view kBridgeScheme = "ipc";
inline constexpr std::string_view kMessageHandler = "ipc";

// Page globals and members.
inline constexpr std::string_view kBridgeGlobal = "__MORVEL__";
inline constexpr std::string_view kShellPresenceFlag = "isMorvel";
inline constexpr std::string_view kPatternDescriptor = "__MORVEL_PATTERN__";
inline constexpr std::string_view kEventSupportGlobal = "__MORVEL_EVENT_PLUGIN_INTERNALS__";
inline constexpr std::string_view kListenersFunction = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view kListenersObject = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view kInvokeKeyField = "__MORVEL_INVOKE_KEY__";
inline constexpr std::string_view kToBridgeMethodKey = "__MORVEL_TO_IPC_KEY__";
inline constexpr std::string_view kDragRegionAttribute = "data-morvel-drag-region";

// Bridge scheme headers.
inline constexpr std::string_view kCallbackHeader = "Morvel-Callback";
inline constexpr std::string_view kErrorHeader = "Morvel-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Morvel-Invoke-Key";
inline constexpr std::string_view kResponseStatusHeader = "Morvel-Response";
inline constexpr std::string_view kChannelIdHeader = "Morvel-Channel-Id";

// The shell's word in error texts ("Morvel callback header value must be a string").
inline constexpr std::string_view kShellWord = "Morvel";

// Prefix of the events the shell emits itself ("morvel://resize").
inline constexpr std::string_view kEventPrefix = "morvel://";

// Channels.
inline constexpr std::string_view kChannelFamily = "__morvel_channel__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__morvel_channel__|fetch";
inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The shell's own identity.
inline constexpr std::string_view kShellVersion = "1.0.0";
inline constexpr std::string_view kGenericWindowTitle = "Morvel Shell";
inline constexpr std::string_view kContextThreadName = "morvel-context";

}  // namespace morvel::names
