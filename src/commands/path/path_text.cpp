#include "commands/path/path_text.hpp"

#include <cstdint>
#include <vector>

namespace morvel::commands::path {

namespace {

enum class Kind : std::uint8_t { Root, Current, Parent, Normal };

struct Component {
  Kind kind;
  std::string_view text;
  std::size_t begin;  // offset in the path
};

bool has_current_mark(std::string_view path) { return path == "." || path.starts_with("./"); }

// Bytes before the first normal, parent or skipped piece: the root or the
// current-folder mark.
std::size_t mark_length(std::string_view path) {
  return path.starts_with('/') || has_current_mark(path) ? 1 : 0;
}

template <class F>
void for_each_component(std::string_view path, F&& visit) {
  std::size_t at = 0;
  if (path.starts_with('/')) {
    visit(Component{Kind::Root, path.substr(0, 1), 0});
    at = 1;
  } else if (has_current_mark(path)) {
    visit(Component{Kind::Current, path.substr(0, 1), 0});
    at = 1;
  }
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(at, end - at);
    if (piece == "..") {
      visit(Component{Kind::Parent, piece, at});
    } else if (!piece.empty() && piece != ".") {
      visit(Component{Kind::Normal, piece, at});
    }
    at = end + 1;
  }
}

std::optional<Component> last_component(std::string_view path) {
  std::optional<Component> last;
  for_each_component(path, [&](const Component& c) { last = c; });
  return last;
}

// Builds a clean path: the root, then components, each ".." removing the last
// one. Where each component starts is kept, so that removing one costs no
// more than appending it did.
class Builder {
 public:
  // `backslash_joins`: a component follows a result that ends in "\" without
  // a "/" between them (the rule of `normalize` and `join`), which makes the
  // two one component.
  explicit Builder(bool backslash_joins) : backslash_joins_(backslash_joins) {}

  void add(const Component& c) {
    switch (c.kind) {
      case Kind::Root:
        out_ = "/";
        starts_.clear();
        break;
      case Kind::Current:
        break;
      case Kind::Parent:
        pop();
        break;
      case Kind::Normal:
        push(c.text);
        break;
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void push(std::string_view name) {
    if (out_.empty() || out_.back() == '/') {
      starts_.push_back(out_.size());
    } else if (!(backslash_joins_ && out_.back() == '\\')) {
      out_ += '/';
      starts_.push_back(out_.size());
    }
    out_ += name;
  }

  void pop() {
    if (starts_.empty()) return;  // nothing but the root, or nothing at all
    out_.resize(starts_.back());
    starts_.pop_back();
    if (out_.size() > 1 && out_.back() == '/') out_.pop_back();
  }

  bool backslash_joins_;
  std::string out_;
  std::vector<std::size_t> starts_;
};

std::string walk(std::string_view path, bool backslash_joins) {
  Builder builder(backslash_joins);
  for_each_component(path, [&](const Component& c) { builder.add(c); });
  return builder.take();
}

bool ends_with_separator(std::string_view s) { return s.ends_with('/') || s.ends_with('\\'); }

}  // namespace

std::string normalize(std::string_view path) {
  std::string out = walk(path, true);
  if (out.empty() && (path == ".." || path == ".")) return std::string(path);
  if (ends_with_separator(path)) out += '/';
  return out;
}

std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const auto& part : parts) {
    joined += part;
    if (!part.empty() && !ends_with_separator(part)) joined += '/';
  }
  std::string out = walk(joined, true);
  return out.empty() ? std::string(".") : out;
}

std::string resolve(std::string_view current, std::span<const std::string> parts) {
  std::string full(current);
  for (const auto& part : parts) {
    if (is_absolute(part)) {
      full = part;
      continue;
    }
    if (!full.empty() && full.back() != '/') full += '/';
    full += part;
  }
  return walk(full, false);
}

Result<std::string> dirname(std::string_view path) {
  const auto last = last_component(path);
  if (!last || last->kind == Kind::Root) return err(std::string(kNoParent));
  if (last->kind == Kind::Current) return std::string();
  // What precedes the last component, less the separators and "." pieces at
  // its end; the middle stays as written.
  std::string_view rest = path.substr(0, last->begin);
  const std::size_t mark = mark_length(path);
  while (rest.size() > mark) {
    const std::string_view body = rest.substr(mark);
    const std::size_t slash = body.rfind('/');
    const std::string_view piece = slash == std::string_view::npos ? body : body.substr(slash + 1);
    if (!piece.empty() && piece != ".") break;
    rest.remove_suffix(piece.size() + (slash == std::string_view::npos ? 0 : 1));
  }
  return std::string(rest);
}

std::string append_confined(std::string_view folder, std::string_view path) {
  std::string out(folder);
  auto append = [&out](std::string_view name) {
    if (!out.ends_with('/')) out += '/';
    out += name;
  };
  for_each_component(path, [&](const Component& c) {
    switch (c.kind) {
      case Kind::Root:
        append("_root_");
        break;
      case Kind::Current:
        break;
      case Kind::Parent:
        append("_up_");
        break;
      case Kind::Normal:
        append(c.text);
        break;
    }
  });
  return out;
}

std::optional<std::string_view> file_name(std::string_view path) {
  const auto last = last_component(path);
  if (!last || last->kind != Kind::Normal) return std::nullopt;
  return last->text;
}

Result<std::string> extname(std::string_view path) {
  // Texts come from JSON and are valid UTF-8; a piece cut at an ASCII dot or
  // slash is too, so there is no invalid extension text to refuse.
  const auto name = file_name(path);
  if (!name) return err(std::string(kNoExtension));
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return err(std::string(kNoExtension));
  return std::string(name->substr(dot + 1));
}

Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
  auto name = file_name(path);
  if (!name) return err(std::string(kNoBasename));
  if (ext && name->ends_with(*ext)) name->remove_suffix(ext->size());
  return std::string(*name);
}

}  // namespace morvel::commands::path
