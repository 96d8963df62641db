// The page's print function asks the web view to print and returns the call.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  window.print = function print() {
    return bridge.invoke('plugin:webview|print');
  };
})();
