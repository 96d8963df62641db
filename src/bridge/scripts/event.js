// Event support: unregisterListener drops a listener's handler from the callback
// registry. The page record stays (it no longer runs anything); telling the native
// side is left to the page's own unlisten call.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  // The listeners object the bootstrap made before any page script ran.
  var listeners = window[@@listeners_object@@];
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);

  function unregisterListener(event, eventId) {
    if (!hasOwn(listeners, event)) return;
    var records = listeners[event];
    if (!hasOwn(records, eventId)) return;
    bridge.unregisterCallback(records[eventId].handlerId);
  }

  Object.defineProperty(window, @@event_support_global@@, {
    value: { unregisterListener: unregisterListener }
  });
})();
