// The invoke script: the bridge global's send function.
//
// The invoke key lives only in this function scope; no page object ever holds
// it. The functions that see the key (fetch, Headers' set, JSON.stringify, the
// message-handler object) are taken now, before any page script can replace
// them.
//
// A call takes the bridge scheme (a POST whose reply is the response) unless
// that has failed once in this page load; from then on, and on Android for
// everything but channel fetches, it goes to the native message handler as one
// JSON text and the reply comes back as a script.
(function () {
  'use strict';
  var bridge = window[@@bridge_global@@];
  var invokeKey = @@invoke_key@@;
  var invokeKeyField = @@invoke_key_field@@;
  var toBridgeMethodKey = @@to_bridge_method_key@@;
  var osName = @@os_name@@;
  var channelFetchCommand = @@channel_fetch_command@@;
  var bridgeAddress = @@bridge_scheme@@ + '://localhost/';
  var callbackHeader = @@callback_header@@;
  var errorHeader = @@error_header@@;
  var invokeKeyHeader = @@invoke_key_header@@;
  var responseStatusHeader = @@response_status_header@@;

  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var isArray = Array.isArray;
  var isView = ArrayBuffer.isView;
  var arrayFrom = Array.from;
  var defineProperty = Object.defineProperty;
  var messageHandler = window.ipc;
  var fetchFunction = typeof window.fetch === 'function' ? window.fetch : null;
  var HeadersClass = window.Headers;
  var setHeader = HeadersClass ? HeadersClass.prototype.set : null;

  var primaryPathFailed = false;

  // JSON replacer: maps become objects, byte arrays and buffers become arrays
  // of numbers, objects with a to-bridge method become that method's result.
  function replacer(key, value) {
    if (value instanceof Map) {
      var entries = {};
      value.forEach(function (entryValue, entryKey) {
        // Defined, not assigned, so that keys such as "constructor" survive a
        // frozen object prototype.
        defineProperty(entries, entryKey, {
          value: entryValue, writable: true, enumerable: true, configurable: true
        });
      });
      return entries;
    }
    if (value instanceof Uint8Array) return arrayFrom(value);
    if (value instanceof ArrayBuffer) return arrayFrom(new Uint8Array(value));
    if (value !== null && typeof value === 'object' &&
        typeof value[toBridgeMethodKey] === 'function') {
      return value[toBridgeMethodKey]();
    }
    return value;
  }

  // The payload as a content type and a request body: raw bytes go as they
  // are, an array of numbers as the bytes it lists (a plain array given to
  // fetch would travel as its text "1,2,3"), everything else as JSON text.
  function processIpcMessage(payload) {
    if (payload instanceof ArrayBuffer || isView(payload)) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    if (isArray(payload)) {
      return { contentType: 'application/octet-stream', data: new Uint8Array(payload) };
    }
    return { contentType: 'application/json', data: stringify(payload, replacer) };
  }

  // Reads the response and runs the chosen callback with its value.
  function readResponse(response, callback, error) {
    var id = response.headers.get(responseStatusHeader) === 'ok' ? callback : error;
    var contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    var body;
    if (contentType === 'application/json') body = response.json();
    else if (contentType === 'text/plain') body = response.text();
    else body = response.arrayBuffer();
    return body.then(function (value) { return function () { bridge.runCallback(id, value); }; });
  }

  // The request headers: the call's own first, then the protocol's, each
  // replacing a header of the same name. Without headers of the call's own a
  // plain object (made here, so no page setter runs) serves.
  function requestHeaders(options, contentType, message) {
    if (!(options && options.headers)) {
      var plain = { 'Content-Type': contentType };
      plain[callbackHeader] = String(message.callback);
      plain[errorHeader] = String(message.error);
      plain[invokeKeyHeader] = invokeKey;
      return plain;
    }
    var headers = new HeadersClass(options.headers);
    apply(setHeader, headers, ['Content-Type', contentType]);
    apply(setHeader, headers, [callbackHeader, String(message.callback)]);
    apply(setHeader, headers, [errorHeader, String(message.error)]);
    apply(setHeader, headers, [invokeKeyHeader, invokeKey]);
    return headers;
  }

  function sendByBridgeScheme(message) {
    var encoded = processIpcMessage(message.payload);
    var options = message.options;
    var request;
    try {
      request = apply(fetchFunction, window, [bridgeAddress + encodeURIComponent(message.cmd), {
        method: 'POST',
        body: encoded.data,
        headers: requestHeaders(options, encoded.contentType, message)
      }]);
    } catch (failure) {
      request = Promise.reject(failure);
    }

    request
      .then(function (response) { return readResponse(response, message.callback, message.error); })
      // The callback runs outside the failure handler: a page error inside it
      // is the page's, not a failure of the bridge scheme.
      .then(function (run) { run(); }, function (failure) {
        console.warn('the bridge scheme request for ' + message.cmd + ' failed (' + failure +
          '); this page now sends its calls through the native message handler');
        primaryPathFailed = true;
        sendIpcMessage(message);
      });
  }

  // The envelope's last member, the invoke key, is the same for every call.
  var keyMember = ',' + stringify(invokeKeyField) + ':' + stringify(invokeKey) + '}';

  function sendByMessageHandler(message) {
    // The envelope is written member by member: its own members are a string
    // and two integers; only the options and the payload need the replacer.
    // Each member is written by JSON.stringify, so no value can reach into
    // the envelope's text.
    var options;
    if (message.options === undefined || message.options === null) {
      options = '{"customProtocolIpcBlocked":' + primaryPathFailed + '}';
    } else {
      var copy = Object.assign({}, message.options);
      if (HeadersClass && copy.headers instanceof HeadersClass) {
        var plain = {};
        copy.headers.forEach(function (value, name) { plain[name] = value; });
        copy.headers = plain;
      }
      copy.customProtocolIpcBlocked = primaryPathFailed;
      options = stringify(copy, replacer);
    }
    messageHandler.postMessage('{"cmd":' + stringify(message.cmd) +
      ',"callback":' + stringify(message.callback) +
      ',"error":' + stringify(message.error) +
      ',"options":' + options +
      ',"payload":' + (stringify(message.payload, replacer) || 'null') +
      keyMember);
  }

  function sendIpcMessage(message) {
    if (!primaryPathFailed && (osName !== 'android' || message.cmd === channelFetchCommand)) {
      sendByBridgeScheme(message);
    } else {
      sendByMessageHandler(message);
    }
  }

  Object.defineProperty(bridge, 'postMessage', { value: sendIpcMessage });
})();
