// Shared by the bench pages: reports to the bench host, and interleaved runs
// of a subject and its floor.
(function () {
  var bridge = window.__MORVEL__;
  window.report = function (name, value) {
    return bridge.invoke('__bench_report', { name: name, value: value === undefined ? null : value });
  };
  window.done = function () { return bridge.invoke('__bench_done'); };
  // Where the page is: the host names it when the page stops answering.
  window.step = function (name) { return report('step', name); };

  // A floor post: the text followed by the invoke key's member, as the
  // bootstrap ends every envelope (the web-process extension drops the
  // others). Set by benchMain before the bench runs.
  var keyMember = null;
  window.keyed = function (text) { return text + keyMember; };
  window.sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  // Query parameters of the page: ?reps=7
  window.param = function (name, fallback) {
    var v = new URLSearchParams(location.search).get(name);
    return v === null ? fallback : Number(v);
  };

  // pairs: [{name, floor, n, block, bytes, run(k), runFloor(k)}]. Each
  // repetition runs n operations of the subject and n of its floor, in blocks
  // of `block` operations (default n) taken turn about, the first side
  // alternating, so that a burst of load elsewhere on the machine falls on both
  // sides alike. Result, by name: {n, bytes, seconds: [one per repetition]}
  // (seconds for n operations); under "native", the program's own time per
  // call over the repetitions.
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
      await step(pairs[w].name + ' (warm-up)');
      await pairs[w].run(Math.max(1, Math.ceil(pairs[w].n / 4)));
      await pairs[w].runFloor(Math.max(1, Math.ceil(pairs[w].n / 4)));
    }
    await bridge.invoke('__bench_native_times');  // forget the warm-up
    var turn = 0;
    for (var r = 0; r < reps; r++) {
      for (var i = 0; i < pairs.length; i++) {
        var p = pairs[i], block = p.block || p.n, spent = {};
        if (r === 0) await step(p.name);
        spent[p.name] = 0;
        spent[p.floor] = 0;
        for (var done = 0; done < p.n; done += block) {
          var k = Math.min(block, p.n - done);
          var sides = turn++ % 2 === 0 ? [[p.name, p.run], [p.floor, p.runFloor]]
                                       : [[p.floor, p.runFloor], [p.name, p.run]];
          for (var s = 0; s < 2; s++) {
            var t0 = performance.now();
            await sides[s][1](k);
            spent[sides[s][0]] += (performance.now() - t0) / 1000;
          }
        }
        out[p.name].seconds.push(spent[p.name]);
        out[p.floor].seconds.push(spent[p.floor]);
        await sleep(20);
      }
    }
    out.native = await bridge.invoke('__bench_native_times');
    return out;
  };

  // Starts n calls of `call` at once and waits for them all: a burst of
  // outstanding calls.
  window.inFlight = function (n, call) {
    var calls = [];
    for (var i = 0; i < n; i++) calls.push(call());
    return Promise.all(calls);
  };

  // ways: {name: function making one sequential round trip}. Each repetition
  // runs every way in blocks taken turn about, the order reversed every other
  // block. Result, by name: microseconds per call, one value per repetition.
  window.measureWays = async function (ways, reps) {
    var names = Object.keys(ways), out = {};
    var repeat = async function (n, f) { for (var i = 0; i < n; i++) await f(); };
    names.forEach(function (k) { out[k] = []; });
    for (var k in ways) await repeat(50, ways[k]);  // warm-up
    var blocks = 20, per = 20;
    for (var rep = 0; rep < reps; rep++) {
      var t = {};
      names.forEach(function (k) { t[k] = 0; });
      for (var b = 0; b < blocks; b++) {
        var order = names.slice();
        if (b % 2) order.reverse();
        for (var j = 0; j < order.length; j++) {
          var t0 = performance.now();
          await repeat(per, ways[order[j]]);
          t[order[j]] += performance.now() - t0;
        }
      }
      names.forEach(function (k) { out[k].push(t[k] * 1000 / (blocks * per)); });
    }
    return out;
  };

  // Runs `body`, reports its result under `name` (or the failure under
  // "error"), then ends the program.
  window.benchMain = function (name, body) {
    bridge.invoke('__bench_key_member')
      .then(function (member) { keyMember = member; return body(); })
      .then(function (result) { return report(name, result); },
                function (e) { return report('error', String(e && e.stack || e)); })
      .then(function () { return done(); });
  };
})();
