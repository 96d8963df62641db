// The event dispatch function, and the listeners object it reads: runs the
// listed listeners of one event, in the order of the ids, each with the same
// event object carrying its own id.
//
// The listeners object is made here, before any page script runs, and the
// dispatch function keeps it: no page can put an object of its own in its
// place, and no delivery reads a global a later page may define.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);
  var listeners = Object.create(null);

  function dispatchEvent(event, ids) {
    if (!hasOwn(listeners, event.event)) return;
    var records = listeners[event.event];
    for (var i = 0; i < ids.length; i++) {
      var id = ids[i];
      if (!hasOwn(records, id)) continue;
      event.id = id;
      bridge.runCallback(records[id].handlerId, event);
    }
  }

  Object.defineProperty(window, @@listeners_object@@, { value: listeners });
  Object.defineProperty(window, @@listeners_function@@, { value: dispatchEvent });
})();
