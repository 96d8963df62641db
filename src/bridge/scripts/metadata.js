// The labels of this web view and of the window that holds it.
(function () {
  'use strict';
  Object.defineProperty(window[@@bridge_global@@], 'metadata', {
    value: {
      currentWindow: { label: @@window_label@@ },
      currentWebview: { label: @@webview_label@@ }
    }
  });
})();
