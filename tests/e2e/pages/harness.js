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
  // The shell's resident size in kB, its allocator's free memory given back
  // first; settledMemory(ms) is the least of such samples taken every 250 ms
  // for ms: what the shell still holds once the engine has let go of a burst
  // (under load the engine queues a burst's requests in the shell's process
  // for a while, and releases that memory at its own pace).
  window.memory = function () { return bridge.invoke("__test_memory"); };
  window.settledMemory = async function (ms) {
    var least = await memory();
    for (var waited = 0; waited < ms; waited += 250) {
      await sleep(250);
      least = Math.min(least, await memory());
    }
    return least;
  };
})();
