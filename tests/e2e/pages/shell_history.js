// Shared by the two history pages. Each press and release of a side button is
// written to session storage at once (a report sent while the page navigates
// away could be held or sent twice); every showing of a page (also from the
// back-forward cache) reports that log with the places of the page's elements.
(function () {
  const page = document.documentElement.dataset.page;
  function centre(el) {
    const r = el.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  }
  function log() { return JSON.parse(sessionStorage.getItem("shell_side") || "[]"); }
  window.addEventListener("pageshow", function () {
    const places = {};
    document.querySelectorAll("[id]").forEach(function (el) { places[el.id] = centre(el); });
    report("shown", { page: page, height: innerHeight, places: places, log: log() });
  });
  function side(e) {
    if (e.button < 3) return;
    const entries = log();
    entries.push({
      page: page, type: e.type, target: e.target.id, button: e.button, buttons: e.buttons, detail: e.detail,
      ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey, meta: e.metaKey,
      bubbles: e.bubbles, cancelable: e.cancelable, composed: e.composed, prevented: e.defaultPrevented,
      clientX: e.clientX, clientY: e.clientY, x: e.x, y: e.y, pageX: e.pageX, pageY: e.pageY,
      layerX: e.layerX, layerY: e.layerY, screenX: e.screenX, screenY: e.screenY
    });
    sessionStorage.setItem("shell_side", JSON.stringify(entries));
  }
  window.addEventListener("mousedown", side);
  window.addEventListener("mouseup", side);
})();
