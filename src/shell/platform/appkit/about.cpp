#include "shell/platform/appkit/about.hpp"

#include <algorithm>

namespace morvel::platform::appkit {

namespace {

bool starts_without_case(std::string_view text, std::string_view prefix) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [&](char p, char t) { return p == lower(t); });
}

bool is_web_address(std::string_view address) {
  return starts_without_case(address, "https://") || starts_without_case(address, "http://");
}

}  // namespace

AboutPlan plan_about(const AboutPanel& panel) {
  AboutPlan plan;
  plan.name = panel.name;
  plan.copyright = panel.copyright;
  // With "1.2" and "345" the panel reads 1.2 (345). Without a full version the empty string,
  // unlike an absent one, keeps the bundle's version out of the parentheses.
  if (panel.short_version) {
    plan.application_version = panel.short_version;
    plan.version = panel.version.value_or("");
  } else if (panel.version) {
    plan.application_version = panel.version;
    plan.version = "";
  }

  // Skips empty text, so no separator is left dangling. The blank line is a run of its own and
  // never part of a link.
  auto paragraph = [&](CreditsRun run) {
    if (run.text.empty()) return;
    if (!plan.credits.empty()) plan.credits.push_back({"\n\n", {}});
    plan.credits.push_back(std::move(run));
  };
  if (panel.comments) paragraph({*panel.comments, {}});
  if (panel.credits) paragraph({*panel.credits, {}});
  std::string authors;
  for (const std::string& author : panel.authors) {
    if (author.empty()) continue;
    if (!authors.empty()) authors += '\n';
    authors += author;
  }
  paragraph({authors, {}});
  if (panel.website) {
    // Only a web address becomes a link (and may hide behind its label): a
    // click on the panel opens it in the user's browser.
    if (is_web_address(*panel.website)) {
      // An empty label falls back to the address; paragraph() would otherwise drop the link.
      const bool labelled = panel.website_label && !panel.website_label->empty();
      paragraph({labelled ? *panel.website_label : *panel.website, *panel.website});
    } else {
      paragraph({*panel.website, {}});
    }
  }
  if (panel.license) paragraph({*panel.license, {}});
  return plan;
}

}  // namespace morvel::platform::appkit
