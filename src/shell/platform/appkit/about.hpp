#pragma once
// The about panel as AppKit's standard panel shows it: a name, "Version
// <application version> (<version>)", a copyright line and a credits text.
// The fields that the panel has no place for (comments, authors, website,
// license) become paragraphs of the credits.
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// A stretch of the credits text, a link when `link` is set.
struct CreditsRun {
  std::string text;
  std::string link;  // an http or https address; empty: plain text
  friend bool operator==(const CreditsRun&, const CreditsRun&) = default;
};

struct AboutPlan {
  std::optional<std::string> name;
  // Absent: AppKit shows the bundle's; an empty version: no parentheses.
  std::optional<std::string> application_version;
  std::optional<std::string> version;
  std::optional<std::string> copyright;
  std::vector<CreditsRun> credits;  // empty: no credits
  friend bool operator==(const AboutPlan&, const AboutPlan&) = default;
};

// The short version leads, the full one follows in parentheses; a single
// version leads alone. Credits: the comments, the credits, the authors (one a
// line), the website (a web address as a link behind its label, any other
// address as plain text) and the license, in that order, a blank line between them.
[[nodiscard]] AboutPlan plan_about(const AboutPanel& panel);

}  // namespace morvel::platform::appkit
