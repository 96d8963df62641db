#include "commands/path/path_commands.hpp"

#include <filesystem>
#include <system_error>

#include "commands/common/command_table.hpp"
#include "commands/path/base_directory.hpp"
#include "commands/path/path_text.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;

InvokeResponse answer(const Result<std::string>& text) {
  MORVEL_TRY_OR(value, text, bridge::error_reply);
  return bridge::json_reply(json::string(*value));
}

// The result borrows from `text`, so the optional passed in must outlive every use of the view.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// The "directory" argument: an integer from 1 to 23.
Result<std::uint32_t> directory_code(const bridge::Args& args) {
  MORVEL_TRY(value, args.required<json::value>("directory"));
  const std::string expected = path::expected_code_text();
  if (!value->is_int64() && !value->is_uint64())
    return args.wrap("directory", bridge::invalid_type(*value, expected).text);
  const bool in_range = value->is_int64()
                            ? value->get_int64() >= path::kFirstCode && value->get_int64() <= path::kLastCode
                            : value->get_uint64() <= path::kLastCode;
  if (!in_range) {
    const std::string number =
        value->is_int64() ? std::to_string(value->get_int64()) : std::to_string(value->get_uint64());
    return args.wrap("directory", "invalid value: integer `" + number + "`, expected " + expected);
  }
  return static_cast<std::uint32_t>(value->is_int64() ? value->get_int64() : value->get_uint64());
}

// The error_code overload turns a failure, such as a deleted working folder, into a Result instead
// of an exception.
Result<std::string> current_folder() {
  std::error_code ec;
  auto folder = std::filesystem::current_path(ec);
  if (ec) {
    return err(std::string(path::kCurrentDirFailed) + ec.message() + " (os error " +
               std::to_string(ec.value()) + ")");
  }
  return folder.string();
}

InvokeResponse resolve_directory(const Invocation& c) {
  auto args = c.args();
  MORVEL_TRY_OR(code, directory_code(args), bridge::error_reply);
  MORVEL_TRY_OR(sub, args.optional<std::string>("path"), bridge::error_reply);
  const path::FolderSources sources{c.app.platform().user_folders(), c.app.context().config.identifier};
  return answer(path::resolve_directory(*code, view(*sub), sources));
}

InvokeResponse resolve(const Invocation& c) {
  MORVEL_TRY_OR(paths, c.args().required<std::vector<std::string>>("paths"), bridge::error_reply);
  MORVEL_TRY_OR(current, current_folder(), bridge::error_reply);
  return answer(path::resolve(*current, *paths));
}

InvokeResponse normalize(const Invocation& c) {
  MORVEL_TRY_OR(p, c.args().required<std::string>("path"), bridge::error_reply);
  return answer(path::normalize(*p));
}

InvokeResponse join(const Invocation& c) {
  MORVEL_TRY_OR(paths, c.args().required<std::vector<std::string>>("paths"), bridge::error_reply);
  return answer(path::join(*paths));
}

InvokeResponse dirname(const Invocation& c) {
  MORVEL_TRY_OR(p, c.args().required<std::string>("path"), bridge::error_reply);
  return answer(path::dirname(*p));
}

InvokeResponse extname(const Invocation& c) {
  MORVEL_TRY_OR(p, c.args().required<std::string>("path"), bridge::error_reply);
  return answer(path::extname(*p));
}

InvokeResponse basename(const Invocation& c) {
  auto args = c.args();
  MORVEL_TRY_OR(p, args.required<std::string>("path"), bridge::error_reply);
  MORVEL_TRY_OR(ext, args.optional<std::string>("ext"), bridge::error_reply);
  return answer(path::basename(*p, view(*ext)));
}

InvokeResponse is_absolute(const Invocation& c) {
  MORVEL_TRY_OR(p, c.args().required<std::string>("path"), bridge::error_reply);
  return bridge::json_reply(path::is_absolute(*p));
}

// Pure arithmetic on short texts, and a question to the platform that never
// blocks: answered at once on the delivering (main) thread.
constexpr CommandRow kPathCommands[] = {
    {"resolve_directory", resolve_directory, kAtOnce},
    {"resolve", resolve, kAtOnce},
    {"normalize", normalize, kAtOnce},
    {"join", join, kAtOnce},
    {"dirname", dirname, kAtOnce},
    {"extname", extname, kAtOnce},
    {"basename", basename, kAtOnce},
    {"is_absolute", is_absolute, kAtOnce},
};

}  // namespace

void register_path(bridge::Family& family) { add_commands(family, kPathCommands); }

}  // namespace morvel::commands
