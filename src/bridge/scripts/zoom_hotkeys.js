// Zoom hotkeys: Command (Control on other systems) with "-", "=" or "+", and "0";
// Control with the mouse wheel. The level starts at 1 on every page load, moves
// in steps of 0.2 (plain double arithmetic), stays within [0.2, 10] and is sent
// to the web view after every change.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var commandIsMeta = @@os_name@@ === 'macos';
  var minimum = 0.2;
  var maximum = 10;
  var step = 0.2;
  var level = 1;

  function setLevel(value) {
    level = Math.min(Math.max(value, minimum), maximum);
    bridge.invoke('plugin:webview|set_webview_zoom', { value: level });
  }

  window.addEventListener('keydown', function (event) {
    if (!(commandIsMeta ? event.metaKey : event.ctrlKey)) return;
    switch (event.key) {
      case '-': setLevel(level - step); break;
      case '=':
      case '+': setLevel(level + step); break;
      case '0': setLevel(1); break;
      default: break;
    }
  });

  window.addEventListener('mousewheel', function (event) {
    if (!event.ctrlKey) return;
    event.preventDefault();
    setLevel(event.deltaY < 0 ? level + step : level - step);
  }, { passive: false });
})();
