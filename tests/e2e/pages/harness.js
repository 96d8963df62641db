// Loaded by every test page: hands results back to the test through two
// application commands of the test host.
(function () {
  var bridge = window.__MORVEL__;
  window.report = function (name, value) {
    return bridge.invoke("__test_report", { name: name, value: value === undefined ? null : value });
  };
  window.done = function () { return bridge.invoke("__test_done"); };
  // The outcome of a promise as {ok: value} or {err: value}.
  window.settle = function (promise) {
    return Promise.resolve(promise).then(function (v) { return { ok: v }; }, function (e) { return { err: e }; });
  };
  window.sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
})();
