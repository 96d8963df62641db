#pragma once
// Handing a script to the page a web view shows now, as the shell's callers do
// with the serial of the page they speak for.
#include <string>

#include "shell/app.hpp"

namespace morvel::test {

inline Status deliver(shell::App& app, const shell::WebviewPtr& view, std::string text,
                      shell::ScriptForm form = shell::ScriptForm::Script) {
  return app.scripts().deliver(view,
                               {.page = view ? view->page() : 0, .text = std::move(text), .form = form});
}

}  // namespace morvel::test
