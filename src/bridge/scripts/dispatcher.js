// The dispatcher: hands each call object to the send function. The pattern is
// read once, now; with any pattern but the direct one every call is dropped.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var pattern = bridge[@@pattern_descriptor@@].pattern;

  function ipc(message) {
    if (pattern === 'brownfield') {
      bridge.postMessage(message);
      return;
    }
    console.error('unsupported page-to-native pattern "' + pattern + '": the call to ' +
      (message && message.cmd) + ' was dropped');
  }

  Object.defineProperty(bridge, 'ipc', { value: Object.freeze(ipc) });
})();
