// The demo page: shows what the shell's bridge hands to a local page.
// Plain script, no libraries, no network.
(function () {
  "use strict";

  var bridge = window.__MORVEL__;
  var hasBridge = !!(bridge && typeof bridge.invoke === "function");
  var MAX_EVENTS = 8;
  var SHELL_EVENTS = ["resize", "move", "focus", "blur", "theme-changed", "scale-change"];
  var PING_EVENT = "demo:ping";

  function $(id) { return document.getElementById(id); }

  function show(el, text, kind) {
    el.textContent = text;
    el.className = kind ? "is-" + kind : "";
  }

  function errorText(err) {
    if (typeof err === "string") return err;
    if (err && typeof err.message === "string") return err.message;
    try { return JSON.stringify(err); } catch (e) { return String(err); }
  }

  function compact(value) {
    if (value === undefined) return "undefined";
    try { return JSON.stringify(value); } catch (e) { return String(value); }
  }

  // ---- presence

  function showPresence() {
    var pill = $("presence");
    if (hasBridge) {
      pill.className = "pill pill-ok";
      $("presence-text").textContent = "Running in the Morvel shell";
    } else {
      pill.className = "pill pill-off";
      $("presence-text").textContent = "Opened in a browser";
      $("browser-note").hidden = false;
    }
  }

  // ---- page globals

  function showGlobals() {
    var flag = window.isMorvel;
    show($("flag"), flag === true ? "true" : flag === undefined ? "not set" : compact(flag),
         flag === true ? "true" : "missing");

    var meta = hasBridge ? bridge.metadata : null;
    var win = meta && meta.currentWindow && meta.currentWindow.label;
    var view = meta && meta.currentWebview && meta.currentWebview.label;
    show($("window-label"), win ? String(win) : "unavailable", win ? "" : "missing");
    show($("webview-label"), view ? String(view) : "unavailable", view ? "" : "missing");

    show($("origin"), location.origin && location.origin !== "null" ? location.origin : location.href, "");

    var dark = window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)");
    function scheme() { show($("scheme"), dark && dark.matches ? "dark" : "light", ""); }
    scheme();
    if (dark && dark.addEventListener) dark.addEventListener("change", scheme);
  }

  // ---- app facts

  function showAppFacts() {
    var cells = document.querySelectorAll("dd[data-cmd]");
    Array.prototype.forEach.call(cells, function (cell) {
      if (!hasBridge) { show(cell, "unavailable", "missing"); return; }
      bridge.invoke(cell.getAttribute("data-cmd")).then(
        function (value) { show(cell, typeof value === "string" ? value : compact(value), ""); },
        function (err) { show(cell, errorText(err), "error"); });
    });
  }

  // ---- refusals

  function check(cmd, args, badgeId, textId, expectedBadge) {
    var badge = $(badgeId), text = $(textId);
    if (!hasBridge) {
      badge.textContent = "n/a";
      text.textContent = "No bridge in a browser.";
      return;
    }
    bridge.invoke(cmd, args).then(
      function (value) {
        badge.textContent = "answered";
        badge.className = "badge badge-passed";
        text.textContent = compact(value);
      },
      function (err) {
        badge.textContent = expectedBadge;
        badge.className = "badge badge-" + expectedBadge;
        text.textContent = errorText(err);
      });
  }

  function showChecks() {
    // A window command that the permission set does not grant to any page.
    check("plugin:window|set_title", { title: "Changed by the page" }, "refused-badge", "refused-text", "refused");
    // A command that no family and not the application knows.
    check("demo_greet", { name: "Morvel" }, "unknown-badge", "unknown-text", "unknown");
  }

  // ---- events

  var log = $("event-log");

  function addEvent(name, payload) {
    var empty = log.querySelector(".log-empty");
    if (empty) empty.remove();

    var li = document.createElement("li");
    li.className = "fresh";
    var time = document.createElement("span");
    time.className = "time";
    time.textContent = new Date().toLocaleTimeString([], { hour12: false });
    var label = document.createElement("span");
    label.className = "name";
    label.textContent = name;
    var body = document.createElement("span");
    body.className = "payload";
    body.textContent = compact(payload);
    body.title = body.textContent;
    li.append(time, label, body);
    log.prepend(li);

    while (log.children.length > MAX_EVENTS) log.lastElementChild.remove();
  }

  function listen(event, onEvent) {
    var handler = bridge.transformCallback(function (e) { onEvent(e.event, e.payload); });
    return bridge.invoke("plugin:event|listen", {
      event: event,
      target: { kind: "Any" },
      handler: handler
    });
  }

  function startEvents() {
    var status = $("listening");
    var ping = $("ping");
    if (!hasBridge) {
      status.textContent = "No bridge: no events.";
      return;
    }
    var names = SHELL_EVENTS.map(function (n) { return "morvel://" + n; }).concat([PING_EVENT]);
    Promise.all(names.map(function (n) {
      return listen(n, addEvent).then(function () { return null; }, function (err) { return n + ": " + errorText(err); });
    })).then(function (failures) {
      failures = failures.filter(Boolean);
      if (failures.length) {
        status.textContent = "Some listeners were refused";
        status.title = failures.join("\n");
        failures.forEach(function (f) { addEvent("listen refused", f); });
      } else {
        status.textContent = "Listening to " + names.length + " events";
      }
      ping.disabled = false;
    });

    var count = 0;
    ping.addEventListener("click", function () {
      count += 1;
      bridge.invoke("plugin:event|emit", { event: PING_EVENT, payload: { count: count, from: "demo page" } })
        .catch(function (err) { addEvent("emit failed", errorText(err)); });
    });
  }

  showPresence();
  showGlobals();
  showAppFacts();
  showChecks();
  startEvents();
})();
