#include "shell/page_scripts.hpp"

#include <cmath>
#include <sstream>

namespace morvel::shell {

namespace {

std::string number(double v) {
  // A stream prints infinity and NaN as words that are not JavaScript number literals, so they
  // become 0.
  if (!std::isfinite(v)) return "0";
  std::ostringstream s;
  // 17 significant digits carry a double through text and back unchanged.
  s.precision(17);
  s << v;
  return s.str();
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string side_button_script(const platform::SideButtonEvent& e) {
  const bool up = !e.pressed;
  const std::string x = number(e.position.x), y = number(e.position.y);
  const std::string sx = number(e.window_screen_origin.x + e.position.x);
  const std::string sy = number(e.window_screen_origin.y + e.position.y);
  std::string js;
  js += "(function(){var x=" + x + ",y=" + y + ";";
  js += "var t=document.elementFromPoint(x,y)||document.body||document.documentElement;if(!t)return;";
  js += std::string("var e=new MouseEvent(\"") + (up ? "mouseup" : "mousedown") + "\",{";
  js += "button:" + std::to_string(e.button) + ",buttons:" + std::to_string(e.buttons) +
        ",detail:" + std::to_string(e.click_count) + ",clientX:x,clientY:y,screenX:" + sx + ",screenY:" + sy;
  js += std::string(",ctrlKey:") + boolean(e.ctrl) + ",metaKey:" + boolean(e.meta) +
        ",shiftKey:" + boolean(e.shift) + ",altKey:" + boolean(e.alt);
  js += ",bubbles:true,cancelable:true,composed:true});";
  // x, y, layerX/Y and pageX/Y all carry the position in the view.
  js +=
      "['x','y','layerX','layerY','pageX','pageY'].forEach(function(k,i){"
      "Object.defineProperty(e,k,{value:i%2?y:x});});";
  js += "var go=t.dispatchEvent(e);";
  if (up) js += std::string("if(go)history.") + (e.button == 3 ? "back" : "forward") + "();";
  js += "})();";
  return js;
}

std::string joined_scripts(const std::vector<std::string>& scripts) {
  // The newline before the closing brace ends a trailing line comment, which would otherwise
  // swallow the catch.
  constexpr std::string_view open = "try{\n", close = "\n}catch(_){}\n";
  std::size_t size = 0;
  for (const auto& script : scripts) size += open.size() + script.size() + close.size();
  std::string joined;
  joined.reserve(size);
  for (const auto& script : scripts) {
    joined += open;
    joined += script;
    joined += close;
  }
  return joined;
}

}  // namespace morvel::shell
