// The core of the bridge global: local-file address conversion, the callback
// registry and the invoke function.
//
// Every built-in the registry and the invoke function call is taken now,
// before any page script runs, and methods are called through `call` bound
// to them: later changes to globals and prototypes reach none of them.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var osName = @@os_name@@;
  var localScheme = @@local_scheme@@;

  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var defineProperty = Object.defineProperty;
  var encodeComponent = encodeURIComponent;
  var PromiseClass = Promise;
  var MapClass = Map;
  var mapGet = uncurry(MapClass.prototype.get);
  var mapSet = uncurry(MapClass.prototype.set);
  var mapHas = uncurry(MapClass.prototype.has);
  var mapDelete = uncurry(MapClass.prototype['delete']);
  var crypto = window.crypto;
  var getRandomValues = uncurry(crypto.getRandomValues);
  var setIntervalFunction = window.setInterval;
  var clearIntervalFunction = window.clearInterval;

  function define(name, value) {
    defineProperty(bridge, name, { __proto__: null, value: value });
  }

  // Windows and Android reach custom schemes through a host name on the
  // local-address scheme; every other system reaches them directly.
  function convertFileSrc(filePath, protocol) {
    if (protocol === undefined) protocol = 'asset';
    var path = encodeComponent(filePath);
    if (osName === 'windows' || osName === 'android') {
      return localScheme + '://' + protocol + '.localhost/' + path;
    }
    return protocol + '://localhost/' + path;
  }

  // Callback identifier -> wrapper. Identifiers are random unsigned 32-bit values.
  var callbacks = new MapClass();

  // Identifiers are drawn from the cryptographic source in batches: one call
  // of getRandomValues serves the next 256 identifiers.
  var pool = new Uint32Array(256);
  var poolNext = pool.length;

  function newIdentifier() {
    if (poolNext === pool.length) {
      getRandomValues(crypto, pool);
      poolNext = 0;
    }
    return pool[poolNext++];
  }

  // An identifier that is taken is drawn again: an entry never replaces another.
  function transformCallback(callback, once) {
    var identifier = newIdentifier();
    while (mapHas(callbacks, identifier)) identifier = newIdentifier();
    mapSet(callbacks, identifier, function (value) {
      if (once) mapDelete(callbacks, identifier);
      return typeof callback === 'function' ? callback(value) : undefined;
    });
    return identifier;
  }

  function unregisterCallback(identifier) {
    mapDelete(callbacks, identifier);
  }

  // A reply may arrive after the page that asked for it was reloaded; its
  // callback is then gone and only a warning is left.
  function runCallback(identifier, value) {
    var wrapper = mapGet(callbacks, identifier);
    if (wrapper === undefined) {
      console.warn('no callback is registered under the id ' + identifier +
        '; the page may have been reloaded while a native operation was still running');
      return undefined;
    }
    return wrapper(value);
  }

  // Runs the callbacks of a list of [identifier, value] pairs, in order; a
  // callback that throws stops none after it. The shell's reply scripts call
  // it with one argument that is a JSON literal: the engine runs such a script
  // without compiling it.
  function runCallbacks(replies) {
    for (var i = 0; i < replies.length; i++) {
      try {
        runCallback(replies[i][0], replies[i][1]);
      } catch (_) {
        // the page's own error; the replies after it still run
      }
    }
  }

  // Calls made before the dispatcher exists wait here, by sequence number; a
  // 50 ms check releases them, in order, once it does.
  var queued = new MapClass();
  var queueHead = 0;
  var queueTail = 0;
  var queueTimer = null;

  function dispatcher() {
    var ipc = bridge.ipc;
    return typeof ipc === 'function' ? ipc : null;
  }

  function releaseQueue() {
    var ipc = dispatcher();
    if (ipc === null) return;
    clearIntervalFunction(queueTimer);
    queueTimer = null;
    while (queueHead < queueTail) {
      var message = mapGet(queued, queueHead);
      mapDelete(queued, queueHead++);
      ipc(message);
    }
  }

  function dispatch(message) {
    var ipc = dispatcher();
    if (ipc !== null && queueHead === queueTail) {
      ipc(message);
      return;
    }
    mapSet(queued, queueTail++, message);
    if (queueTimer === null) queueTimer = setIntervalFunction(releaseQueue, 50);
  }

  function invoke(cmd, payload, options) {
    if (payload === undefined) payload = {};
    return new PromiseClass(function (resolve, reject) {
      var callback = transformCallback(function (result) {
        resolve(result);
        mapDelete(callbacks, error);
      }, true);
      var error = transformCallback(function (reason) {
        reject(reason);
        mapDelete(callbacks, callback);
      }, true);
      dispatch({ cmd: cmd, callback: callback, error: error, payload: payload, options: options });
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('runCallbacks', runCallbacks);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
