// Marked elements drag the window and toggle its maximised state.
//
// Only the element that received the event is examined, never its ancestors,
// and only the primary button counts. An attribute value of "false" counts as
// unmarked. A press with one click starts a drag. On macOS a double click
// toggles on its release, and only when the pointer has not moved since the
// second press; other systems toggle on the second press. The calls' results
// are not looked at: a refused call changes nothing the user can see.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var attribute = @@drag_region_attribute@@;
  var toggleOnRelease = @@os_name@@ === 'macos';
  var secondPress = null;  // {x, y} of the last double-click press on a marked element

  function marked(element) {
    if (!element || typeof element.getAttribute !== 'function') return false;
    var value = element.getAttribute(attribute);
    return value !== null && value !== 'false';
  }

  function startDragging(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
    bridge.invoke('plugin:window|start_dragging');
  }

  function toggleMaximize() {
    bridge.invoke('plugin:window|internal_toggle_maximize');
  }

  function onPress(event) {
    if (event.button !== 0 || !marked(event.target)) return;
    if (event.detail === 1) {
      secondPress = null;
      startDragging(event);
    } else if (event.detail === 2) {
      if (toggleOnRelease) {
        secondPress = { x: event.clientX, y: event.clientY };
      } else {
        toggleMaximize();
      }
    }
  }

  function onRelease(event) {
    if (event.button !== 0) return;
    var press = secondPress;
    secondPress = null;
    if (press === null || event.detail !== 2 || !marked(event.target)) return;
    if (event.clientX === press.x && event.clientY === press.y) toggleMaximize();
  }

  // Capturing listeners on the window run before any handler of the page.
  window.addEventListener('mousedown', onPress, true);
  if (toggleOnRelease) window.addEventListener('mouseup', onRelease, true);
})();
