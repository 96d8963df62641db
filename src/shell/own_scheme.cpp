/*
 * Answers requests for embedded assets: the URI is reduced to a relative asset path, looked up in
 * the asset table, and returned with a content type guessed from the extension. A URI that does
 * not parse gets a 400 and a path without an asset a 404, both as plain text. Nothing is kept
 * between requests.
 */
#include "shell/own_scheme.hpp"

#include <boost/url/parse.hpp>

#include "util/url.hpp"

namespace morvel::shell {

namespace {

struct TypeRow {
  std::string_view extension;
  std::string_view type;
};

// Extensions are written in lower case without the dot, because the lookup compares them exactly
// with a lowercased one.
constexpr TypeRow kTypes[] = {
    {"html", "text/html"},        {"htm", "text/html"},     {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},      {"json", "application/json"},
    {"map", "application/json"},  {"svg", "image/svg+xml"}, {"png", "image/png"},
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
    {"webp", "image/webp"},       {"avif", "image/avif"},   {"ico", "image/vnd.microsoft.icon"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},    {"xml", "application/xml"},
    {"woff", "font/woff"},        {"woff2", "font/woff2"},  {"ttf", "font/ttf"},
    {"otf", "font/otf"},          {"mp4", "video/mp4"},     {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},     {"ogg", "audio/ogg"},
    {"pdf", "application/pdf"},
};

platform::SchemeResponse text_response(int status, std::string text) {
  platform::SchemeResponse r;
  r.status = status;
  r.content_type = "text/plain";
  r.body.assign(text.begin(), text.end());
  return r;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  auto slash = path.rfind('/');
  // The directory part is dropped first, so that a dot in a folder name is not taken for an
  // extension: "v1.2/readme" has none, while "img/app.min.JS" gives "js".
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext = util::ascii_lower(name.substr(dot + 1));
  for (const auto& row : kTypes)
    if (row.extension == ext) return row.type;
  return "application/octet-stream";
}

platform::SchemeResponse serve_asset(const context::Assets& assets, std::string_view uri) {
  auto parsed = boost::urls::parse_uri(uri);
  if (!parsed) return text_response(400, "bad request");
  std::string path = parsed->path();  // percent-decoded
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  // The leading slashes are gone by now, so "/" arrives empty and becomes "index.html", and
  // "/docs/" becomes "docs/index.html". "/docs" is looked up as it is.
  if (path.empty() || path.back() == '/') path += "index.html";
  auto bytes = assets.get(path);
  if (!bytes) return text_response(404, "asset not found: " + path);
  platform::SchemeResponse r;
  r.content_type = std::string(content_type_for(path));
  r.body.assign(bytes->begin(), bytes->end());
  return r;
}

}  // namespace morvel::shell
