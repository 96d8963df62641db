// The core of the bridge global: local-file address conversion, the callback
// registry and the invoke function.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var osName = @@os_name@@;
  var localScheme = @@local_scheme@@;

  function define(name, value) {
    Object.defineProperty(bridge, name, { value: value });
  }

  // Windows and Android reach custom schemes through a host name on the
  // local-address scheme; every other system reaches them directly.
  function convertFileSrc(filePath, protocol) {
    if (protocol === undefined) protocol = 'asset';
    var path = encodeURIComponent(filePath);
    if (osName === 'windows' || osName === 'android') {
      return localScheme + '://' + protocol + '.localhost/' + path;
    }
    return protocol + '://localhost/' + path;
  }

  // Callback identifier -> wrapper. Identifiers are random unsigned 32-bit values.
  var callbacks = new Map();

  // Identifiers are drawn from the cryptographic source in batches: one call
  // of getRandomValues serves the next 256 identifiers.
  var crypto = window.crypto;
  var getRandomValues = crypto.getRandomValues;
  var pool = new Uint32Array(256);
  var poolNext = pool.length;

  function newIdentifier() {
    if (poolNext === pool.length) {
      Reflect.apply(getRandomValues, crypto, [pool]);
      poolNext = 0;
    }
    return pool[poolNext++];
  }

  function transformCallback(callback, once) {
    var identifier = newIdentifier();
    callbacks.set(identifier, function (value) {
      if (once) callbacks.delete(identifier);
      return typeof callback === 'function' ? callback(value) : undefined;
    });
    return identifier;
  }

  function unregisterCallback(identifier) {
    callbacks.delete(identifier);
  }

  // A reply may arrive after the page that asked for it was reloaded; its
  // callback is then gone and only a warning is left.
  function runCallback(identifier, value) {
    var wrapper = callbacks.get(identifier);
    if (wrapper === undefined) {
      console.warn('no callback is registered under the id ' + identifier +
        '; the page may have been reloaded while a native operation was still running');
      return undefined;
    }
    return wrapper(value);
  }

  // Calls made before the dispatcher exists wait here; a 50 ms check releases
  // them, in order, once it does.
  var queued = [];
  var queueTimer = null;

  function dispatcher() {
    return typeof bridge.ipc === 'function' ? bridge.ipc : null;
  }

  function releaseQueue() {
    var ipc = dispatcher();
    if (ipc === null) return;
    clearInterval(queueTimer);
    queueTimer = null;
    var calls = queued;
    queued = [];
    calls.forEach(function (message) { ipc(message); });
  }

  function dispatch(message) {
    var ipc = dispatcher();
    if (ipc !== null && queued.length === 0) {
      ipc(message);
      return;
    }
    queued.push(message);
    if (queueTimer === null) queueTimer = setInterval(releaseQueue, 50);
  }

  function invoke(cmd, payload, options) {
    if (payload === undefined) payload = {};
    return new Promise(function (resolve, reject) {
      var callback = transformCallback(function (result) {
        resolve(result);
        callbacks.delete(error);
      }, true);
      var error = transformCallback(function (reason) {
        reject(reason);
        callbacks.delete(callback);
      }, true);
      dispatch({ cmd: cmd, callback: callback, error: error, payload: payload, options: options });
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
