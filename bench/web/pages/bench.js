// Shared by the bench pages: reports to the bench host, and interleaved runs
// of a subject and its floor.
(function () {
  var bridge = window.__MORVEL__;
  window.report = function (name, value) {
    return bridge.invoke('__bench_report', { name: name, value: value === undefined ? null : value });
  };
  window.done = function () { return bridge.invoke('__bench_done'); };
  window.sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  // Query parameters of the page: ?reps=7
  window.param = function (name, fallback) {
    var v = new URLSearchParams(location.search).get(name);
    return v === null ? fallback : Number(v);
  };

  // pairs: [{name, floor, n, bytes, run(n), runFloor(n)}]. Each repetition
  // runs every subject and its floor back to back, alternating which goes
  // first, so both see the same machine. Result, by name: {n, bytes,
  // seconds: [one per repetition]} (seconds for n operations).
  // For profiling one side alone: ?only=subject or ?only=floor.
  window.measurePairs = async function (pairs, reps) {
    var only = new URLSearchParams(location.search).get('only');
    var skip = function () { return Promise.resolve(); };
    if (only === 'subject') pairs.forEach(function (p) { p.runFloor = skip; });
    if (only === 'floor') pairs.forEach(function (p) { p.run = skip; });
    var out = {};
    pairs.forEach(function (p) {
      out[p.name] = { n: p.n, bytes: p.bytes || 0, seconds: [] };
      out[p.floor] = { n: p.n, bytes: p.bytes || 0, seconds: [] };
    });
    for (var w = 0; w < pairs.length; w++) {  // warm-up, not counted
      await pairs[w].run(Math.max(1, Math.ceil(pairs[w].n / 4)));
      await pairs[w].runFloor(Math.max(1, Math.ceil(pairs[w].n / 4)));
    }
    for (var r = 0; r < reps; r++) {
      for (var i = 0; i < pairs.length; i++) {
        var p = pairs[i];
        var order = r % 2 === 0 ? [[p.name, p.run], [p.floor, p.runFloor]] : [[p.floor, p.runFloor], [p.name, p.run]];
        for (var k = 0; k < 2; k++) {
          await sleep(20);
          var t0 = performance.now();
          await order[k][1](p.n);
          out[order[k][0]].seconds.push((performance.now() - t0) / 1000);
        }
      }
    }
    return out;
  };

  // Runs `body`, reports its result under `name` (or the failure under
  // "error"), then ends the program.
  window.benchMain = function (name, body) {
    body().then(function (result) { return report(name, result); },
                function (e) { return report('error', String(e && e.stack || e)); })
      .then(function () { return done(); });
  };
})();
