// The payload ladder, shared by ladder.html (bridge scheme) and
// ladder_handler.html (message handler): an echo of a JSON payload of each
// size, each against the bare transport of the same size, as pairs for
// measurePairs. The payload is {"data": "<ASCII letters>"}, its JSON text
// exactly `size` bytes; nothing in it needs escaping, so the floors carry it
// as it is.
(function () {
  var KiB = 1024, MiB = 1024 * 1024;
  // Rungs by name: payload bytes, and how many echoes make one repetition.
  window.ladderRungs = function (smoke) {
    var rungs = [['1KiB', KiB, 200], ['64KiB', 64 * KiB, 40], ['1MiB', MiB, 8], ['16MiB', 16 * MiB, 2],
                 ['32MiB-1', 32 * MiB - 1, 1]];
    if (smoke) rungs.forEach(function (r) { r[2] = 1; });
    // For a closer look at one rung: ?rung=16MiB
    var only = new URLSearchParams(location.search).get('rung');
    return only === null ? rungs : rungs.filter(function (r) { return r[0] === only; });
  };

  var frame = '{"data":""}'.length;
  window.ladderPayload = function (size) {
    var text = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
    while (text.length < size) text += text;
    return { data: text.slice(0, size - frame) };
  };

  // Whether an echoed value is the payload sent.
  window.checkEcho = function (sent, got, what) {
    if (!got || typeof got.data !== 'string' || got.data.length !== sent.data.length ||
        got.data.charCodeAt(got.data.length - 1) !== sent.data.charCodeAt(sent.data.length - 1))
      throw new Error(what + ': the echo is not the payload');
  };
})();
