// Event support: unregisterListener drops a listener's handler from the callback
// registry. The page record stays (it no longer runs anything); telling the native
// side is left to the page's own unlisten call.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var listenersObject = @@listeners_object@@;
  var hasOwn = Object.prototype.hasOwnProperty;

  function unregisterListener(event, eventId) {
    var listeners = window[listenersObject];
    if (!listeners || !hasOwn.call(listeners, event)) return;
    var records = listeners[event];
    if (!hasOwn.call(records, eventId)) return;
    bridge.unregisterCallback(records[eventId].handlerId);
  }

  Object.defineProperty(window, @@event_support_global@@, {
    value: { unregisterListener: unregisterListener }
  });
})();
