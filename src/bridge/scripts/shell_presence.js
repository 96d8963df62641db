// The shell-presence flag, then the bridge global unless the page already has one.
// Both are read-only, non-enumerable and non-configurable properties of window.
(function () {
  'use strict';
  var bridgeGlobal = @@bridge_global@@;
  Object.defineProperty(window, @@shell_presence_flag@@, { value: true });
  if (!(bridgeGlobal in window)) {
    Object.defineProperty(window, bridgeGlobal, { value: { plugins: {} } });
  }
})();
