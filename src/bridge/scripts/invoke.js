// The invoke script: the bridge global's send function.
//
// The invoke key lives only in this function scope, and every page could be
// hostile: the key is never stored on a page object and never handed to
// anything the page can hook. So every built-in used here is taken now,
// before any page script runs, and methods are called through `call` bound
// to them; the objects that carry the key (the request's header record,
// fetch's init, property descriptors) have no prototype, so no getter or
// setter a page puts on Object.prototype sees them; and the request headers
// are a plain record, not a Headers object whose iterator a page could
// replace. Console output is looked up when written, so that a page's own
// console hooks see the bridge's warnings as they see any others.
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
  var maxMessageBytes = @@max_message_bytes@@;

  var malformedCommand = 'invalid command name: it is not well-formed Unicode text (it holds a lone surrogate)';

  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var isArray = Array.isArray;
  var isView = ArrayBuffer.isView;
  var arrayFrom = Array.from;
  var objectKeys = Object.keys;
  var defineProperty = Object.defineProperty;
  var toText = String;
  var encodeComponent = encodeURIComponent;
  var MapClass = Map;
  var mapForEach = uncurry(MapClass.prototype.forEach);
  var Uint8ArrayClass = Uint8Array;
  var ArrayBufferClass = ArrayBuffer;
  var PromiseClass = Promise;
  var then = uncurry(PromiseClass.prototype.then);
  var indexOf = uncurry(String.prototype.indexOf);
  var slice = uncurry(String.prototype.slice);
  var toLowerCase = uncurry(String.prototype.toLowerCase);
  var charCodeAt = uncurry(String.prototype.charCodeAt);
  var TextEncoderClass = window.TextEncoder;
  var encoder = new TextEncoderClass();
  var encodeInto = typeof TextEncoderClass.prototype.encodeInto === 'function'
    ? uncurry(TextEncoderClass.prototype.encodeInto) : null;
  var encode = uncurry(TextEncoderClass.prototype.encode);
  var bytesLength = uncurry(getter(Uint8ArrayClass.prototype, 'length'));
  var countStep = 1 << 16;
  var countBuffer = null;  // three bytes for each unit of a step; made when first needed
  var messageHandler = window.ipc;
  var postToHandler = messageHandler.postMessage;
  var fetchFunction = typeof window.fetch === 'function' ? window.fetch : null;
  var HeadersClass = window.Headers;
  var headersForEach = HeadersClass ? uncurry(HeadersClass.prototype.forEach) : null;
  var headersGet = HeadersClass ? uncurry(HeadersClass.prototype.get) : null;
  var ResponseClass = window.Response;
  var responseHeaders = ResponseClass ? uncurry(getter(ResponseClass.prototype, 'headers')) : null;
  var responseJson = ResponseClass ? uncurry(ResponseClass.prototype.json) : null;
  var responseText = ResponseClass ? uncurry(ResponseClass.prototype.text) : null;
  var responseBytes = ResponseClass ? uncurry(ResponseClass.prototype.arrayBuffer) : null;

  // The protocol's own header names, as the engine lists names of a Headers object.
  var protocolHeaders = new MapClass([
    ['content-type', true], [toLowerCase(callbackHeader), true], [toLowerCase(errorHeader), true],
    [toLowerCase(invokeKeyHeader), true]]);
  var isProtocolHeader = uncurry(MapClass.prototype.has);

  var primaryPathFailed = false;

  // The getter of an accessor property, wherever on the prototype chain it is.
  function getter(object, name) {
    for (; object !== null; object = Object.getPrototypeOf(object)) {
      var descriptor = Object.getOwnPropertyDescriptor(object, name);
      if (descriptor) return descriptor.get;
    }
    return undefined;
  }

  // The UTF-8 length of a text of at most `countStep` units: written into the
  // buffer where the engine can (the result's member is its own), else
  // encoded afresh.
  function utf8Length(text) {
    if (encodeInto === null) return bytesLength(encode(encoder, text));
    if (countBuffer === null) countBuffer = new Uint8ArrayClass(countStep * 3);
    return encodeInto(encoder, text, countBuffer).written;
  }

  // Defines an enumerable member; the descriptor has no prototype either.
  function put(object, name, value) {
    defineProperty(object, name, { __proto__: null, value: value, writable: true, enumerable: true, configurable: true });
  }

  // JSON replacer: maps become objects, byte arrays and buffers become arrays
  // of numbers, objects with a to-bridge method become that method's result.
  // It only ever sees the page's own values.
  function replacer(key, value) {
    if (value instanceof MapClass) {
      var entries = {};
      // Defined, not assigned, so that keys such as "constructor" survive a
      // frozen object prototype.
      mapForEach(value, function (entryValue, entryKey) { put(entries, entryKey, entryValue); });
      return entries;
    }
    if (value instanceof Uint8ArrayClass) return arrayFrom(value);
    if (value instanceof ArrayBufferClass) return arrayFrom(new Uint8ArrayClass(value));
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
    if (payload instanceof ArrayBufferClass || isView(payload)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: payload };
    }
    if (isArray(payload)) {
      return { __proto__: null, contentType: 'application/octet-stream', data: new Uint8ArrayClass(payload) };
    }
    return { __proto__: null, contentType: 'application/json', data: stringify(payload, replacer) };
  }

  // Reads the response and runs the chosen callback with its value; a response
  // that cannot be read goes to `failed`. The callback runs outside that
  // handler: a page error inside it is the page's, not a failure of the
  // bridge scheme.
  function readResponse(response, callback, error, failed) {
    var headers = responseHeaders(response);
    var id = headersGet(headers, responseStatusHeader) === 'ok' ? callback : error;
    var contentType = headersGet(headers, 'Content-Type') || '';
    var comma = indexOf(contentType, ',');
    if (comma >= 0) contentType = slice(contentType, 0, comma);
    var body;
    if (contentType === 'application/json') body = responseJson(response);
    else if (contentType === 'text/plain') body = responseText(response);
    else body = responseBytes(response);
    then(body, function (value) { bridge.runCallback(id, value); }, failed);
  }

  var tokenMarks = "!#$%&'*+-.^_`|~";

  // "invalid header `name` `value`" for the first of the call's own headers
  // that cannot be sent, or null. The rules are the native side's: a name is
  // an HTTP token, a value holds no control character but tab. Headers are
  // given as a record, a list of [name, value] pairs or a Headers object
  // (whose entries are valid already).
  function invalidHeader(options) {
    var own = options ? options.headers : undefined;
    if (own === undefined || own === null || (HeadersClass && own instanceof HeadersClass)) return null;
    var i, names;
    if (isArray(own)) {
      for (i = 0; i < own.length; i++) {
        var pair = own[i];
        if (!isArray(pair) || pair.length !== 2) return 'invalid header `' + toText(pair) + '` ``';
        var text = headerText(toText(pair[0]), toText(pair[1]));
        if (text !== null) return text;
      }
      return null;
    }
    names = objectKeys(own);
    for (i = 0; i < names.length; i++) {
      var invalid = headerText(names[i], toText(own[names[i]]));
      if (invalid !== null) return invalid;
    }
    return null;
  }

  function headerText(name, value) {
    var i, c, ok = name.length > 0;
    for (i = 0; ok && i < name.length; i++) {
      c = charCodeAt(name, i);
      ok = (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || indexOf(tokenMarks, name[i]) >= 0;
    }
    for (i = 0; ok && i < value.length; i++) {
      c = charCodeAt(value, i);
      ok = (c >= 32 || c === 9) && c !== 127;
    }
    return ok ? null : 'invalid header `' + name + '` `' + value + '`';
  }

  // Whether a text is longer, in UTF-8, than a call may be; counted only for
  // texts long enough for it to matter, by the engine's own encoder, in steps
  // of `countStep` UTF-16 units (a surrogate pair never split between two),
  // so that a step needs a small buffer however long the text.
  function tooLarge(text) {
    var n = text.length;
    if (n > maxMessageBytes) return true;
    if (n * 3 <= maxMessageBytes) return false;
    var bytes = 0;
    for (var start = 0; start < n && bytes <= maxMessageBytes;) {
      var end = start + countStep;
      if (end >= n) {
        end = n;
      } else {
        var last = charCodeAt(text, end - 1);
        if (last >= 0xD800 && last <= 0xDBFF) end--;
      }
      bytes += utf8Length(slice(text, start, end));
      start = end;
    }
    return bytes > maxMessageBytes;
  }
  var tooLargeText = 'call too large: a call may carry at most ' + maxMessageBytes + ' bytes';

  // The request headers: the call's own first (read by the engine's rules for
  // header lists), then the protocol's, each replacing a header of the same name.
  function requestHeaders(options, contentType, message) {
    var callbackId = toText(message.callback);
    var errorId = toText(message.error);
    var own = options ? options.headers : undefined;
    if (!own) {
      return {
        __proto__: null,
        'Content-Type': contentType,
        [callbackHeader]: callbackId,
        [errorHeader]: errorId,
        [invokeKeyHeader]: invokeKey
      };
    }
    var record = { __proto__: null };
    headersForEach(new HeadersClass(own), function (value, name) {
      if (!isProtocolHeader(protocolHeaders, name)) put(record, name, value);
    });
    put(record, 'Content-Type', contentType);
    put(record, callbackHeader, callbackId);
    put(record, errorHeader, errorId);
    put(record, invokeKeyHeader, invokeKey);
    return record;
  }

  function rejected(failure) {
    return new PromiseClass(function (resolve, reject) { reject(failure); });
  }

  function sendByBridgeScheme(message, path) {
    function failed(failure) {
      console.warn('the bridge scheme request for ' + message.cmd + ' failed (' + failure +
        '); this page now sends its calls through the native message handler');
      primaryPathFailed = true;
      sendByMessageHandler(message);
    }
    var encoded, headers;
    try {
      encoded = processIpcMessage(message.payload);
      headers = requestHeaders(message.options, encoded.contentType, message);
    } catch (failure) {
      // The call cannot be written (its options or its payload): its own
      // error, not a failure of the bridge scheme.
      bridge.runCallback(message.error, 'the call cannot be sent: ' + toText(failure));
      return;
    }
    var request;
    try {
      var init = { __proto__: null, method: 'POST', body: encoded.data, headers: headers };
      request = apply(fetchFunction, window, [bridgeAddress + path, init]);
    } catch (failure) {
      request = rejected(failure);
    }
    // Each step starts the next itself; no promise is made only to carry a
    // value on, so a reply takes the page as few turns as the engine allows.
    then(request, function (response) {
      try {
        readResponse(response, message.callback, message.error, failed);
      } catch (failure) {
        failed(failure);
      }
    }, failed);
  }

  // The envelope's last member, the invoke key, is the same for every call.
  var keyMember = ',' + stringify(invokeKeyField) + ':' + stringify(invokeKey) + '}';

  // The call's options as JSON, with the flag that says whether the bridge
  // scheme has failed; headers given as a Headers object travel as a record.
  function optionsText(options) {
    if (options === undefined || options === null) {
      return '{"customProtocolIpcBlocked":' + primaryPathFailed + '}';
    }
    var copy = { __proto__: null };
    var names = objectKeys(options);
    for (var i = 0; i < names.length; i++) put(copy, names[i], options[names[i]]);
    if (HeadersClass && copy.headers instanceof HeadersClass) {
      var record = { __proto__: null };
      headersForEach(copy.headers, function (value, name) { put(record, name, value); });
      copy.headers = record;
    }
    copy.customProtocolIpcBlocked = primaryPathFailed;
    return stringify(copy, replacer);
  }

  function sendByMessageHandler(message) {
    // The envelope is written member by member: its own members are a string
    // and two integers; only the options and the payload need the replacer.
    // Each member is written by JSON.stringify, so no value can reach into
    // the envelope's text. The command is a text, as on the bridge scheme,
    // whose address carries it. The native side finds the key as the last
    // member and the ids as the first ones, exactly as written here.
    var text;
    try {
      text = '{"cmd":' + stringify(toText(message.cmd)) +
        ',"callback":' + stringify(message.callback) +
        ',"error":' + stringify(message.error) +
        ',"options":' + optionsText(message.options) +
        ',"payload":' + (stringify(message.payload, replacer) || 'null') +
        keyMember;
    } catch (failure) {
      bridge.runCallback(message.error, 'the call cannot be sent: ' + toText(failure));
      return;
    }
    if (tooLarge(text)) {
      bridge.runCallback(message.error, tooLargeText);
      return;
    }
    apply(postToHandler, messageHandler, [text]);
  }

  function sendIpcMessage(message) {
    // The command travels in the request's address; a name that cannot be
    // written there (a lone surrogate) cannot be sent on either path.
    var path;
    try {
      path = encodeComponent(message.cmd);
    } catch (failure) {
      bridge.runCallback(message.error, malformedCommand);
      return;
    }
    // Headers that cannot be sent settle the call on either path; the page
    // keeps the path it has.
    var invalid = invalidHeader(message.options);
    if (invalid !== null) {
      bridge.runCallback(message.error, invalid);
      return;
    }
    if (!primaryPathFailed && (osName !== 'android' || message.cmd === channelFetchCommand)) {
      sendByBridgeScheme(message, path);
    } else {
      sendByMessageHandler(message);
    }
  }

  defineProperty(bridge, 'postMessage', { __proto__: null, value: sendIpcMessage });
})();
