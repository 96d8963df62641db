// The event dispatch function: runs the listed listeners of one event, in the
// order of the ids, each with the same event object carrying its own id.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var listenersObject = @@listeners_object@@;
  var hasOwn = Object.prototype.hasOwnProperty;

  function dispatchEvent(event, ids) {
    var listeners = window[listenersObject];
    if (!listeners || !hasOwn.call(listeners, event.event)) return;
    var records = listeners[event.event];
    for (var i = 0; i < ids.length; i++) {
      var id = ids[i];
      if (!hasOwn.call(records, id)) continue;
      event.id = id;
      bridge.runCallback(records[id].handlerId, event);
    }
  }

  Object.defineProperty(window, @@listeners_function@@, { value: dispatchEvent });
})();
