// Correctness under load, shared by the load pages. Each function resolves
// with a summary that the test checks.
(function () {
  var B = window.__MORVEL__;

  // Answers to callbacks that are no longer registered (a second answer to
  // the same call) show up as the bridge's console warning.
  var lateAnswers = 0;
  var warn = console.warn;
  console.warn = function () {
    if (/no callback is registered/.test(Array.prototype.join.call(arguments, ' '))) lateAnswers++;
    return warn.apply(console, arguments);
  };

  // `count` calls of the echo command, all outstanding at once; each must
  // settle once, with its own value.
  window.loadInvoke = async function (count) {
    var registeredBefore = B.callbacks.size;
    var calls = [];
    for (var i = 0; i < count; i++) calls.push(B.invoke('__test_echo', { i: i, text: 'call-' + i }));
    var outstanding = B.callbacks.size - registeredBefore;  // two per call until it settles
    var results = await Promise.allSettled(calls);
    var rejected = 0, wrong = [];
    results.forEach(function (r, i) {
      if (r.status !== 'fulfilled') rejected++;
      else if (!r.value || r.value.i !== i || r.value.text !== 'call-' + i) wrong.push(i);
    });
    await sleep(1000);  // a second answer to any call would arrive by now
    return {
      count: count,
      outstanding: outstanding,
      fulfilled: count - rejected,
      rejected: rejected,
      wrong: wrong.length,
      firstWrong: wrong.slice(0, 5),
      stillRegistered: B.callbacks.size - registeredBefore,
      lateAnswers: lateAnswers
    };
  };

  // One channel carrying `count` messages (message k is the number k).
  window.loadChannel = function (count) {
    return new Promise(function (resolve, reject) {
      var received = 0, outOfOrder = 0, wrongValue = 0, end = -1, id;
      function finish() {
        if (end < 0 || received < end) return;
        B.unregisterCallback(id);
        resolve({ received: received, endIndex: end, outOfOrder: outOfOrder, wrongValue: wrongValue,
                  lateAnswers: lateAnswers });
      }
      id = B.transformCallback(function (m) {
        if (m.end) { end = m.index; finish(); return; }
        if (m.index !== received) outOfOrder++;
        if (m.message !== m.index) wrongValue++;
        received++;
        finish();
      });
      var messages = [];
      for (var i = 0; i < count; i++) messages.push({ json: i });
      B.invoke('__test_channel', { channel: '__CHANNEL__:' + id, messages: messages }).catch(reject);
    });
  };
})();
