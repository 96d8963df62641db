// Behaviour of the bootstrap scripts in a fake page, under Node.
//
//   node scripts_test.js <path of bridge_bootstrap_dump>
//
// Each case assembles the scripts with the C++ code (through the dump helper),
// runs them in a fresh realm whose global plays the window (with stubs for the
// native message handler, fetch, crypto, timers and event listeners), then
// drives them as a page and the native side would. Every name the scripts share
// with the native side comes from the helper's output, never from this file.
'use strict';

const assert = require('assert');
const vm = require('vm');
const { execFileSync } = require('child_process');

const dumpTool = process.argv[2];
if (!dumpTool) {
  console.error('usage: node scripts_test.js <bridge_bootstrap_dump>');
  process.exit(2);
}

const KEY = 'test-invoke-key';
const dumps = new Map();
function assemble(args) {
  const id = JSON.stringify(args);
  if (!dumps.has(id)) {
    dumps.set(id, JSON.parse(execFileSync(dumpTool, ['--key', KEY, ...args], { encoding: 'utf8' })));
  }
  return dumps.get(id);
}
const N = assemble([]).names;
const q = JSON.stringify;

// Lets pending promise reactions (of both realms) run.
async function flush() {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
}

// A fake page with the scripts assembled for `args` already run.
// `before(run)` runs page code before the first script.
function page(args = [], { before, nativeHandler = true } = {}) {
  const dump = assemble(args);
  const console_ = { warn: [], error: [], log: [] };
  const posted = [];
  const fetches = [];
  const listeners = [];
  const intervals = new Map();
  const randoms = [];
  let nextTimer = 1;
  let nextRandom = 1000;

  // Each page gets classes of its own, so that what one page does to their
  // prototypes stays in that page.
  const PageHeaders = class Headers extends globalThis.Headers {};
  const PageResponse = class Response extends globalThis.Response {};
  const PageTextEncoder = class TextEncoder extends globalThis.TextEncoder {};
  const sandbox = {
    console: {
      warn: (...a) => console_.warn.push(a.join(' ')),
      error: (...a) => console_.error.push(a.join(' ')),
      log: (...a) => console_.log.push(a.join(' ')),
    },
    crypto: {
      getRandomValues(array) {
        for (let i = 0; i < array.length; i++) array[i] = randoms.length ? randoms.shift() : nextRandom++;
        return array;
      },
    },
    fetch(url, init) {
      return new Promise((resolve, reject) => fetches.push({ url, init, resolve, reject }));
    },
    Headers: PageHeaders,
    Response: PageResponse,
    TextEncoder: PageTextEncoder,
    setInterval(fn, ms) {
      const id = nextTimer++;
      intervals.set(id, { fn, ms });
      return id;
    },
    clearInterval(id) { intervals.delete(id); },
    addEventListener(type, fn, options) { listeners.push({ type, fn, options }); },
  };
  if (nativeHandler) {
    sandbox.webkit = { messageHandlers: { [N.messageHandler]: { postMessage(text) { posted.push(text); } } } };
  }
  const context = vm.createContext(sandbox);
  const run = (code) => vm.runInContext(code, context);
  run('var window = globalThis;');
  if (before) before(run);
  dump.scripts.forEach((s, i) => vm.runInContext(s.source, context, { filename: `bootstrap-${i}.js` }));

  const bridge = run(`window[${q(N.bridgeGlobal)}]`);
  return {
    dump, run, bridge, console: console_, posted, fetches, listeners, intervals, randoms,
    // Fires the page's listeners of one type with a fake event.
    fire(type, fields) {
      const event = {
        type, prevented: false, stopped: false,
        preventDefault() { this.prevented = true; },
        stopImmediatePropagation() { this.stopped = true; },
        ...fields,
      };
      for (const l of listeners) if (l.type === type) l.fn(event);
      return event;
    },
    // The command keys of the bridge-scheme requests sent so far.
    commands() {
      const prefix = `${N.bridgeScheme}://localhost/`;
      return fetches.map((f) => decodeURIComponent(f.url.slice(prefix.length)));
    },
  };
}

// A bridge-scheme response as the native side would send it.
function response({ status = 'ok', contentType = 'application/json', body = '' } = {}) {
  const headers = new Headers();
  if (status !== null) headers.set(N.responseStatusHeader, status);
  const r = new Response(body, { headers });
  // A body given as text gets a content type of its own: set or remove it.
  if (contentType !== null) r.headers.set('Content-Type', contentType);
  else r.headers.delete('Content-Type');
  return r;
}

async function settle(promise) {
  let outcome = null;
  promise.then((value) => { outcome = { ok: true, value }; }, (value) => { outcome = { ok: false, value }; });
  await flush();
  return outcome;
}

const tests = [];
function test(name, fn) { tests.push({ name, fn }); }

// ------------------------------------------------------------ globals

test('every script parses and runs in every configuration', () => {
  const configurations = [
    [], ['--freeze'], ['--https'], ['--zoom'], ['--os', 'macos', '--zoom'], ['--os', 'windows'],
    ['--os', 'android'], ['--plugin', 'void 0;'],
  ];
  for (const args of configurations) {
    const p = page(args);
    assert.strictEqual(typeof p.bridge.invoke, 'function', args.join(' '));
    for (const s of p.dump.scripts) assert.strictEqual(s.mainFrameOnly, true);
  }
});

test('message-handler object: frozen, posts through the handler taken at document start', () => {
  const p = page();
  const ipc = p.run('window.ipc');
  assert.ok(Object.isFrozen(ipc));
  assert.deepStrictEqual(Object.keys(ipc), ['postMessage']);
  ipc.postMessage('one');
  // Later page changes to the message-handler objects do not redirect it.
  p.run(`window.webkit.messageHandlers[${q(N.messageHandler)}].postMessage = function (t) { window.stolen = t; };`);
  p.run('window.webkit = { messageHandlers: {} };');
  p.run('ipc.postMessage("two"); window.ipc = null; ipc.postMessage = null;');
  ipc.postMessage('three');
  assert.deepStrictEqual(p.posted, ['one', 'two', 'three']);
  assert.strictEqual(p.run('window.stolen'), undefined);
});

test('message-handler object: without a native handler postMessage throws', () => {
  const p = page([], { nativeHandler: false });
  assert.throws(() => p.run('ipc.postMessage("x")'), /not available/);
});

test('page globals and bridge global members are read-only, non-enumerable, non-configurable', () => {
  const p = page();
  const globals = ['ipc', N.shellPresenceFlag, N.bridgeGlobal, N.listenersFunction, N.eventSupportGlobal];
  const members = ['postMessage', 'metadata', N.patternDescriptor, 'ipc', 'convertFileSrc', 'transformCallback',
    'unregisterCallback', 'runCallback', 'runCallbacks', 'callbacks', 'invoke'];
  const readOnly = (d) => d && !d.writable && !d.enumerable && !d.configurable && d.get === undefined;
  for (const g of globals) assert.ok(readOnly(p.run(`Object.getOwnPropertyDescriptor(window, ${q(g)})`)), g);
  for (const m of members) assert.ok(readOnly(Object.getOwnPropertyDescriptor(p.bridge, m)), m);
  assert.deepStrictEqual(Object.keys(p.bridge), ['plugins']);
  assert.strictEqual(p.run(`window[${q(N.shellPresenceFlag)}]`), true);

  const before = members.map((m) => p.bridge[m]);
  const assignments = [
    `window[${q(N.bridgeGlobal)}] = {};`,
    `window[${q(N.shellPresenceFlag)}] = false;`,
    'window.ipc = {};',
    `window[${q(N.listenersFunction)}] = null;`,
    `window[${q(N.eventSupportGlobal)}] = null;`,
    ...members.map((m) => `window[${q(N.bridgeGlobal)}][${q(m)}] = null;`),
  ];
  for (const a of assignments) p.run(a);
  assert.strictEqual(p.run(`window[${q(N.bridgeGlobal)}]`), p.bridge);
  assert.strictEqual(p.run(`window[${q(N.shellPresenceFlag)}]`), true);
  assert.deepStrictEqual(members.map((m) => p.bridge[m]), before);
});

test('a bridge global the page already has is kept and extended', () => {
  const p = page([], { before: (run) => run(`window[${q(N.bridgeGlobal)}] = { plugins: {}, mine: 1 };`) });
  assert.strictEqual(p.bridge.mine, 1);
  assert.strictEqual(typeof p.bridge.invoke, 'function');
});

test('the invoke key is held by no page object', () => {
  const p = page(['--zoom']);
  const seen = new Set();
  const hits = [];
  (function walk(value, path, depth) {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value) || depth > 6) {
      if (value === KEY || (typeof value === 'string' && value.includes(KEY))) hits.push(path);
      return;
    }
    seen.add(value);
    if (typeof value === 'function' && Function.prototype.toString.call(value).includes(KEY)) hits.push(path + '()');
    for (const name of Object.getOwnPropertyNames(value)) {
      const d = Object.getOwnPropertyDescriptor(value, name);
      if ('value' in d) walk(d.value, path + '.' + name, depth + 1);
    }
    if (value instanceof p.run('Map')) for (const [k, v] of value) walk(v, path + '[' + k + ']', depth + 1);
  })(p.run('window'), 'window', 0);
  assert.deepStrictEqual(hits, []);
});

// Page code that hooks everything it can reach: setters and getters on
// Object.prototype and Array.prototype for the header names, fetch's init
// members and descriptor fields, replaced globals and prototype methods. Each
// hook records what it is given; the key must be in none of it.
const hostilePage = String.raw`
  // The hooks' own bookkeeping touches nothing they hook.
  var caught = window.caught = { __proto__: null }, count = 0, from = Array.from, define = Object.defineProperty;
  var record = function (what) {
    return function () { caught[count++] = { __proto__: null, what: what, self: this, args: from(arguments) }; };
  };
  Headers.prototype[Symbol.iterator] = record('Headers iterator');
  ['forEach', 'get', 'set', 'append', 'has', 'entries'].forEach(function (m) { Headers.prototype[m] = record('Headers ' + m); });
  ['json', 'text', 'arrayBuffer'].forEach(function (m) { Response.prototype[m] = record('Response ' + m); });
  ['get', 'set', 'has', 'delete', 'forEach'].forEach(function (m) { Map.prototype[m] = record('Map ' + m); });
  ['indexOf', 'slice', 'toLowerCase', 'split', 'charCodeAt'].forEach(function (m) { String.prototype[m] = record('String ' + m); });
  ['encode', 'encodeInto'].forEach(function (m) { TextEncoder.prototype[m] = record('TextEncoder ' + m); });
  // Function.prototype.call and apply stay: this realm's Headers is written in
  // JavaScript and calls through them (an engine's is not; the end-to-end
  // test replaces them too).
  Function.prototype.bind = record('bind');
  Promise.prototype.then = record('then');
  Object.defineProperty = record('defineProperty');
  Object.keys = record('keys');
  Object.assign = record('assign');
  Array.from = record('Array.from');
  window.Reflect = { apply: record('Reflect.apply') };
  window.JSON = { stringify: record('JSON.stringify'), parse: JSON.parse };
  window.Promise = record('Promise');
  window.String = record('String');
  window.encodeURIComponent = record('encodeURIComponent');
  window.fetch = record('fetch');
  window.Headers = record('Headers');
  window.Uint8Array = record('Uint8Array');
  window.TextEncoder = record('TextEncoder');
  define(Object.getPrototypeOf(Uint8Array.prototype), 'length', { __proto__: null, configurable: true, get: record('get typed array length') });
  // Accessors last: the test realm's global object dislikes them while it is being written.
  var names = [HEADER_NAMES, 'Content-Type', 'content-type', 'method', 'body', 'headers', 'signal', 'mode',
    'credentials', 'cache', 'redirect', 'referrer', 'referrerPolicy', 'integrity', 'keepalive', 'priority',
    'duplex', 'window', 'value', 'writable', 'enumerable', 'configurable', 'get', 'set', 'data', 'contentType',
    'customProtocolIpcBlocked', 'cmd', 'callback', 'error', 'payload', 'options', 'read', 'written'];
  names.forEach(function (name) {
    define(Object.prototype, name, { __proto__: null, configurable: true, get: record('get ' + name), set: record('set ' + name) });
  });
  for (var i = 0; i < 8; i++) {
    define(Array.prototype, i, { __proto__: null, configurable: true, get: record('get [' + i + ']'), set: record('set [' + i + ']') });
  }
`;

function keyIn(value, seen = new Set(), depth = 0) {
  if (typeof value === 'string') return value.includes(KEY);
  if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value) || depth > 8) return false;
  seen.add(value);
  for (const name of Reflect.ownKeys(value)) {
    const d = Reflect.getOwnPropertyDescriptor(value, name);
    if ('value' in d && keyIn(d.value, seen, depth + 1)) return true;
  }
  return false;
}

test('a page that hooks prototypes and globals never sees the invoke key, and its calls still work', async () => {
  const headerNames = [N.callbackHeader, N.errorHeader, N.invokeKeyHeader, N.responseStatusHeader].map(q).join(', ');
  const p = page();
  p.randoms.push(1, 2, 3, 4, 5, 6, 7, 8);
  const pageThen = p.run('Promise.prototype.then');  // before the page replaces it
  p.run(hostilePage.replace('HEADER_NAMES', headerNames));
  // Every member that fetch reads from its init, read the way an engine does.
  const fetchReads = ['body', 'cache', 'credentials', 'duplex', 'headers', 'integrity', 'keepalive', 'method',
    'mode', 'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window'];
  const calls = [
    p.bridge.invoke('plugin:app|version'),
    p.bridge.invoke('plugin:app|name', { a: [1, 2] }, { headers: p.run('({ "X-A": "1" })') }),
    p.bridge.invoke('plugin:app|identifier', new Uint8Array([1]), { headers: new Headers({ 'X-B': '2' }) }),
  ];
  assert.strictEqual(p.fetches.length, 3);
  for (const f of p.fetches) {
    for (const member of fetchReads) void f.init[member];
    const headers = new Headers(f.init.headers);
    assert.strictEqual(headers.get(N.invokeKeyHeader), KEY);
  }
  assert.deepStrictEqual([...new Headers(p.fetches[1].init.headers).keys()].sort(),
    ['content-type', N.callbackHeader.toLowerCase(), N.errorHeader.toLowerCase(),
      N.invokeKeyHeader.toLowerCase(), 'x-a'].sort());
  p.fetches[0].resolve(response({ body: '"0.1.0"' }));
  let answer = null;
  pageThen.call(calls[0], (value) => { answer = value; });
  await flush();
  assert.strictEqual(answer, '0.1.0');

  // The fallback path, with options of the page's own.
  p.fetches[1].reject(new TypeError('blocked'));
  await flush();
  p.bridge.invoke('plugin:app|bundle_type', {}, { headers: p.run('({ "X-C": "3" })') });
  // A call long enough for its UTF-8 length to be counted, and one past the limit.
  const long = 'z'.repeat(Math.floor(N.maxMessageBytes / 3) + 1);
  p.bridge.invoke('__test_echo', long);
  let refused = null;
  pageThen.call(p.bridge.invoke('__test_echo', '\u20ac'.repeat(Math.floor(N.maxMessageBytes / 3))), null,
    (why) => { refused = why; });
  await flush();
  assert.match(String(refused), /^call too large/);
  assert.strictEqual(p.posted.length, 3);
  assert.ok(p.posted.every((text) => JSON.parse(text)[N.invokeKeyField] === KEY));
  assert.strictEqual(JSON.parse(p.posted[2]).payload, long);

  p.run('({}).headers; [][0]; JSON.stringify(1);');  // the hooks themselves work
  const caught = Object.values(p.run('caught'));
  assert.deepStrictEqual(caught.slice(-3).map((c) => c.what), ['get headers', 'get [0]', 'JSON.stringify']);
  assert.deepStrictEqual(caught.filter((c) => keyIn(c)).map((c) => c.what), []);
});

test('replaced Reflect, Map and crypto methods change nothing about callback identifiers', () => {
  const p = page();
  p.run(hostilePage.replace('HEADER_NAMES', q('x')));
  p.run('crypto.getRandomValues = function () {}');
  p.randoms.push(...Array.from({ length: 300 }, (_, i) => i % 3));
  const ids = new Set();
  for (let i = 0; i < 3; i++) ids.add(p.bridge.transformCallback(() => {}, false));
  assert.strictEqual(ids.size, 3);
  assert.strictEqual(p.bridge.callbacks.size, 3);
});

test('an identifier that is taken is drawn again', () => {
  const p = page();
  p.randoms.push(7, 7, 7, 8, 8, 9);
  const ids = [p.bridge.transformCallback(() => {}, true), p.bridge.transformCallback(() => {}, true),
    p.bridge.transformCallback(() => {}, true)];
  assert.deepStrictEqual(ids, [7, 8, 9]);
});

test('a command name with a lone surrogate is answered with an error on both paths', async () => {
  for (const args of [[], ['--os', 'android']]) {
    const p = page(args);
    const outcome = await settle(p.bridge.invoke('plugin:app|\ud800version'));
    assert.strictEqual(outcome.ok, false, args.join(' '));
    assert.match(outcome.value, /lone surrogate/);
    assert.deepStrictEqual([p.fetches.length, p.posted.length, p.console.warn.length], [0, 0, 0]);
    assert.strictEqual(p.bridge.callbacks.size, 0);
    // The page keeps the bridge scheme for its next call.
    p.bridge.invoke('plugin:app|version');
    assert.strictEqual(p.fetches.length + p.posted.length, 1);
  }
});

test('options whose headers cannot be sent settle the call with an error on both paths; the page keeps its path', async () => {
  const cases = [
    [{ 'a b': 'c' }, 'invalid header `a b` `c`'],
    [{ '': 'c' }, 'invalid header `` `c`'],
    [{ 'X-A': 'line\nbreak' }, 'invalid header `X-A` `line\nbreak`'],
    [{ 'X-A': 'nul\u0000' }, 'invalid header `X-A` `nul\u0000`'],
    [[['x\u0001', 'c']], 'invalid header `x\u0001` `c`'],
    [[['only-a-name']], 'invalid header `only-a-name` ``'],
  ];
  for (const fallback of [false, true]) {
    for (const [headers, text] of cases) {
      const p = page();
      if (fallback) {
        p.bridge.invoke('plugin:app|version');
        p.fetches[0].reject(new TypeError('blocked'));
        await flush();
      }
      const sent = [p.fetches.length, p.posted.length, p.console.warn.length];
      const outcome = await settle(p.bridge.invoke('plugin:app|version', {}, { headers: p.run(`(${q(headers)})`) }));
      assert.deepStrictEqual(outcome, { ok: false, value: text }, `${fallback} ${q(headers)}`);
      assert.deepStrictEqual([p.fetches.length, p.posted.length, p.console.warn.length], sent, 'nothing was sent');
      assert.strictEqual(p.bridge.callbacks.size, fallback ? 2 : 0, 'the call\'s callbacks are gone');
      // The next call takes the same path as before.
      p.bridge.invoke('plugin:app|version', {}, { headers: { 'X-A': 'b' } });
      assert.deepStrictEqual([p.fetches.length, p.posted.length], fallback ? [1, 2] : [1, 0]);
    }
  }
});

test('a payload that cannot be written settles the call instead of switching paths', async () => {
  for (const fallback of [false, true]) {
    const p = page();
    if (fallback) {
      p.bridge.invoke('plugin:app|version');
      p.fetches[0].reject(new TypeError('blocked'));
      await flush();
    }
    const outcome = await settle(p.bridge.invoke('plugin:app|version', p.run('({ n: 1n })')));
    assert.strictEqual(outcome.ok, false);
    assert.match(outcome.value, /^the call cannot be sent: TypeError/);
    assert.strictEqual(p.console.warn.length, fallback ? 1 : 0, 'not taken for a failure of the bridge scheme');
    assert.deepStrictEqual([p.fetches.length, p.posted.length], fallback ? [1, 1] : [0, 0], 'nothing was sent');
  }
});

test('a fallback message longer than any call may be is refused in the page', async () => {
  const p = page();
  p.bridge.invoke('plugin:app|version');
  p.fetches[0].reject(new TypeError('blocked'));
  await flush();
  const limit = N.maxMessageBytes;
  const tooLarge = 'call too large: a call may carry at most ' + limit + ' bytes';
  const posted = p.posted.length;
  // Counted in UTF-8: three bytes for each of these characters.
  const wide = await settle(p.bridge.invoke('__test_echo', '\u20ac'.repeat(Math.floor(limit / 3))));
  assert.deepStrictEqual(wide, { ok: false, value: tooLarge });
  const long = await settle(p.bridge.invoke('__test_echo', 'z'.repeat(limit)));
  assert.deepStrictEqual(long, { ok: false, value: tooLarge });
  assert.strictEqual(p.posted.length, posted);
  // A message of exactly the limit is posted (ids of the same width as the probe's).
  p.bridge.invoke('__test_echo', '');
  const probe = p.posted[posted].length;
  p.bridge.invoke('__test_echo', 'z'.repeat(limit - probe));
  assert.strictEqual(p.posted.length, posted + 2);
  assert.strictEqual(p.posted[posted + 1].length, limit);
});

test('the size check counts characters outside the BMP as four bytes wherever the text falls', async () => {
  const p = page();
  p.bridge.invoke('plugin:app|version');
  p.fetches[0].reject(new TypeError('blocked'));
  await flush();
  const limit = N.maxMessageBytes;
  p.bridge.invoke('__test_echo', '');
  const probe = p.posted[p.posted.length - 1].length;  // the envelope around an empty text
  // Texts of exactly `limit - probe` UTF-8 bytes, mostly pairs of UTF-16
  // units: one unit apart in where the pairs start, so that wherever the
  // count's steps end, some pair straddles one in one of them.
  const room = limit - probe;
  const pairs = Math.floor(room / 4) - 1;
  const rest = room - pairs * 4;
  const texts = ['z'.repeat(rest), '\u00e9' + 'z'.repeat(rest - 2)].map((pad) => pad + '\u{1F600}'.repeat(pairs));
  for (const text of texts) {
    const posted = p.posted.length;
    p.bridge.invoke('__test_echo', text);
    assert.strictEqual(p.posted.length, posted + 1, 'a call of exactly the limit is posted');
    assert.strictEqual(Buffer.byteLength(p.posted[posted]), limit);
    p.posted.length = posted;  // the large texts go
    const over = await settle(p.bridge.invoke('__test_echo', text + 'z'));
    assert.match(String(over.value), /^call too large/);
    assert.strictEqual(p.posted.length, posted);
  }
});

test('the command travels as a text on the message handler, as on the bridge scheme', () => {
  const p = page();
  p.bridge.invoke('plugin:app|version');
  p.fetches[0].reject(new TypeError('blocked'));
  return flush().then(() => {
    p.bridge.invoke(undefined);
    p.bridge.invoke(7);
    assert.deepStrictEqual(p.posted.slice(-2).map((t) => JSON.parse(t).cmd), ['undefined', '7']);
  });
});

test('metadata carries the labels', () => {
  assert.deepStrictEqual(JSON.parse(JSON.stringify(page().bridge.metadata)),
    { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } });
  const odd = page(['--window', 'w "1"', '--webview', 'v\\2']).bridge.metadata;
  assert.strictEqual(odd.currentWindow.label, 'w "1"');
  assert.strictEqual(odd.currentWebview.label, 'v\\2');
});

test('pattern descriptor is deep-frozen brownfield; calls pass through the dispatcher', () => {
  const p = page();
  const pattern = p.bridge[N.patternDescriptor];
  assert.ok(Object.isFrozen(pattern));
  assert.deepStrictEqual(JSON.parse(JSON.stringify(pattern)), { pattern: 'brownfield' });
  p.run(`window[${q(N.bridgeGlobal)}][${q(N.patternDescriptor)}].pattern = 'other';`);
  assert.strictEqual(pattern.pattern, 'brownfield');
  assert.ok(Object.isFrozen(p.bridge.ipc));
  p.bridge.ipc({ cmd: 'plugin:app|version', callback: 1, error: 2, payload: {} });
  assert.deepStrictEqual(p.commands(), ['plugin:app|version']);
});

test('object prototype is frozen only when enabled', () => {
  const open = page();
  assert.strictEqual(open.run('Object.prototype.extra = 1; ({}).extra'), 1);
  const frozen = page(['--freeze']);
  assert.ok(frozen.run('Object.isFrozen(Object.prototype)'));
  assert.strictEqual(frozen.run('Object.prototype.extra = 1; ({}).extra'), undefined);
  // Encoding still works, even for map keys that the prototype holds.
  frozen.bridge.invoke('c', frozen.run('new Map([["constructor", 1], ["toString", 2]])'));
  assert.strictEqual(frozen.fetches[0].init.body, '{"constructor":1,"toString":2}');
});

test('plugin scripts run in order, after the core', () => {
  const probe = (name) => `window.order = (window.order || []).concat([${q(name)}, typeof window[${q(N.bridgeGlobal)}].invoke]);`;
  const p = page(['--plugin', probe('one'), '--plugin', probe('two')]);
  assert.deepStrictEqual(Array.from(p.run('window.order')), ['one', 'function', 'two', 'function']);
});

// ------------------------------------------------------------ primary path

test('payload encoding: content type and body', () => {
  const cases = [
    ['({a: 1})', 'application/json', '{"a":1}'],
    ['new Map([["k", 1], [2, "v"]])', 'application/json', '{"2":"v","k":1}'],
    ['({bytes: new Uint8Array([1, 2])})', 'application/json', '{"bytes":[1,2]}'],
    ['({buffer: new Uint8Array([3, 4]).buffer})', 'application/json', '{"buffer":[3,4]}'],
    [`({x: {[${q(N.toBridgeMethodKey)}]() { return "converted"; }}})`, 'application/json', '{"x":"converted"}'],
    ['({m: new Map([["a", new Uint8Array([9])]])})', 'application/json', '{"m":{"a":[9]}}'],
    ['null', 'application/json', 'null'],
    ['undefined', 'application/json', '{}'],
    ['new Uint8Array([1, 2, 3])', 'application/octet-stream', 'same'],
    ['new Uint8Array([1, 2]).buffer', 'application/octet-stream', 'same'],
    ['new DataView(new ArrayBuffer(2))', 'application/octet-stream', 'same'],
    ['new Float32Array(1)', 'application/octet-stream', 'same'],
    // A plain array travels as the bytes it lists, not as its text "1,2,3".
    ['[1, 2, 3]', 'application/octet-stream', 'bytes 1,2,3'],
  ];
  for (const [expression, contentType, body] of cases) {
    const p = page();
    const payload = p.run(expression);
    p.bridge.invoke('plugin:window|title', payload);
    assert.strictEqual(p.fetches.length, 1, expression);
    const { url, init } = p.fetches[0];
    assert.strictEqual(url, `${N.bridgeScheme}://localhost/plugin%3Awindow%7Ctitle`);
    assert.strictEqual(init.method, 'POST');
    assert.strictEqual(new Headers(init.headers).get('Content-Type'), contentType, expression);
    if (body === 'same') assert.strictEqual(init.body, payload, expression);
    else if (body.startsWith('bytes ')) {
      assert.strictEqual(Object.prototype.toString.call(init.body), '[object Uint8Array]', expression);
      assert.strictEqual(Array.from(init.body).join(','), body.slice(6), expression);
    } else assert.strictEqual(init.body, body, expression);
  }
});

test('request headers: the call\'s own first, the protocol\'s replace any of the same name', () => {
  const given = [
    ['plain object', (p) => p.run(`({ "X-Custom": "a", "content-type": "text/evil",
      ${q(N.callbackHeader.toLowerCase())}: "1", ${q(N.invokeKeyHeader)}: "stolen" })`)],
    ['Headers object', (p) => new Headers({ 'X-Custom': 'a', 'Content-Type': 'text/evil', [N.errorHeader]: '7' })],
  ];
  for (const [name, make] of given) {
    const p = page();
    p.randoms.push(11, 22);
    p.bridge.invoke('cmd', {}, { headers: make(p) });
    const headers = p.fetches[0].init.headers;
    assert.strictEqual(Object.getPrototypeOf(headers), null, 'a record without a prototype');
    assert.deepStrictEqual(Object.fromEntries(new Headers(headers)), {
      'x-custom': 'a',
      'content-type': 'application/json',
      [N.callbackHeader.toLowerCase()]: '11',
      [N.errorHeader.toLowerCase()]: '22',
      [N.invokeKeyHeader.toLowerCase()]: KEY,
    }, name);
  }
});

test('responses: status header picks the callback, content type picks the reader', async () => {
  const bytes = new Uint8Array([1, 2]).buffer;
  const cases = [
    [{ status: 'ok', contentType: 'application/json', body: '{"v":1}' }, true, { v: 1 }],
    [{ status: 'error', contentType: 'application/json', body: '"Command x not allowed by ACL"' }, false,
      'Command x not allowed by ACL'],
    [{ status: null, contentType: 'text/plain', body: 'failed to acquire webview reference' }, false,
      'failed to acquire webview reference'],
    [{ status: 'ok', contentType: 'application/octet-stream', body: bytes }, true, bytes],
    [{ status: 'ok', contentType: null, body: bytes }, true, bytes],
    [{ status: 'ok', contentType: 'application/json,text/plain', body: '[1]' }, true, [1]],
    [{ status: 'OK', contentType: 'text/plain', body: 'x' }, false, 'x'],
  ];
  for (const [reply, ok, value] of cases) {
    const p = page();
    const call = p.bridge.invoke('cmd');
    p.fetches[0].resolve(response(reply));
    const outcome = await settle(call);
    assert.ok(outcome, JSON.stringify(reply));
    assert.strictEqual(outcome.ok, ok, JSON.stringify(reply));
    if (value instanceof ArrayBuffer) assert.deepStrictEqual(Array.from(new Uint8Array(outcome.value)), [1, 2]);
    else assert.deepStrictEqual(outcome.value, value);
    assert.strictEqual(p.bridge.callbacks.size, 0, 'both once-callbacks are gone');
    assert.deepStrictEqual(p.console.warn, []);
  }
});

test('a failing bridge-scheme request falls back once, with one warning; later calls go straight to the handler', async () => {
  const failures = [
    ['request rejected', (f) => f.reject(new TypeError('blocked'))],
    ['unreadable response', (f) => f.resolve(response({ body: '{not json' }))],
  ];
  for (const [name, fail] of failures) {
    const p = page();
    p.randoms.push(5, 6, 7, 8);
    const first = p.bridge.invoke('plugin:window|title', p.run('({ data: new Uint8Array([1, 2]) })'),
      { headers: { 'X-A': 'b' } });
    fail(p.fetches[0]);
    await flush();
    assert.strictEqual(p.console.warn.length, 1, name);
    assert.strictEqual(p.posted.length, 1, name);
    const message = JSON.parse(p.posted[0]);
    assert.deepStrictEqual(message, {
      cmd: 'plugin:window|title', callback: 5, error: 6,
      options: { headers: { 'X-A': 'b' }, customProtocolIpcBlocked: true },
      payload: { data: [1, 2] },
      [N.invokeKeyField]: KEY,
    }, name);

    // The native side answers through a reply script.
    p.run(`window[${q(N.bridgeGlobal)}].runCallbacks([[5, "title"]]);`);
    assert.deepStrictEqual(await settle(first), { ok: true, value: 'title' }, name);

    const second = p.bridge.invoke('plugin:window|label', p.run('new Map([["a", 1]])'));
    assert.strictEqual(p.fetches.length, 1, name);
    assert.strictEqual(p.console.warn.length, 1, name);
    const next = JSON.parse(p.posted[1]);
    assert.strictEqual(next.cmd, 'plugin:window|label');
    assert.deepStrictEqual(next.payload, { a: 1 });
    assert.deepStrictEqual(next.options, { customProtocolIpcBlocked: true });
    p.run(`window[${q(N.bridgeGlobal)}].runCallbacks([[8, "nope"]]);`);
    assert.deepStrictEqual(await settle(second), { ok: false, value: 'nope' }, name);
  }
});

test('a callback that throws is the page\'s own error: no warning and no second send', async () => {
  const p = page();
  const id = p.bridge.transformCallback(() => { throw new Error('page bug'); }, true);
  p.bridge.postMessage({ cmd: 'cmd', callback: id, error: id, payload: {} });
  p.fetches[0].resolve(response({ body: '1' }));
  await flush();
  assert.deepStrictEqual(p.console.warn, []);
  assert.deepStrictEqual(p.posted, []);
  assert.deepStrictEqual(unhandled.map((e) => e.message), ['page bug']);
  unhandled = [];
});

test('on Android only the channel fetch takes the bridge scheme', () => {
  const p = page(['--os', 'android']);
  p.bridge.invoke('plugin:window|title');
  p.bridge.invoke(N.channelFetchCommand, null, { headers: { 'X-Id': '3' } });
  assert.deepStrictEqual(p.commands(), [N.channelFetchCommand]);
  assert.strictEqual(p.fetches[0].init.body, 'null');
  assert.strictEqual(p.posted.length, 1);
  const message = JSON.parse(p.posted[0]);
  assert.strictEqual(message.cmd, 'plugin:window|title');
  assert.deepStrictEqual(message.options, { customProtocolIpcBlocked: false });
});

// ------------------------------------------------------------ core

test('transformCallback: random 32-bit ids; once removes itself before running', () => {
  const p = page();
  p.randoms.push(4294967295, 0);
  const seen = [];
  const once = p.bridge.transformCallback((v) => { seen.push(['once', v]); return v * 2; }, true);
  const many = p.bridge.transformCallback((v) => { seen.push(['many', v]); });
  assert.deepStrictEqual([once, many], [4294967295, 0]);
  assert.strictEqual(p.bridge.runCallback(once, 21), 42);
  p.bridge.runCallback(once, 1);
  p.bridge.runCallback(many, 1);
  p.bridge.runCallback(many, 2);
  assert.deepStrictEqual(seen, [['once', 21], ['many', 1], ['many', 2]]);
  assert.strictEqual(p.console.warn.length, 1);
  assert.ok(p.console.warn[0].includes('4294967295'));
  assert.deepStrictEqual([...p.bridge.callbacks.keys()], [0]);

  const noFunction = p.bridge.transformCallback(undefined, false);
  assert.strictEqual(p.bridge.runCallback(noFunction, 1), undefined);
  p.bridge.unregisterCallback(many);
  p.bridge.runCallback(many, 3);
  assert.strictEqual(seen.length, 3);
  assert.strictEqual(p.console.warn.length, 2);
});

test('runCallback of an unknown id only warns, naming the id', () => {
  const p = page();
  assert.strictEqual(p.bridge.runCallback(123456, { a: 1 }), undefined);
  assert.strictEqual(p.console.warn.length, 1);
  assert.ok(p.console.warn[0].includes('123456'));
  assert.deepStrictEqual(p.console.error, []);
});

test('runCallbacks runs each pair in order; a callback that throws stops none after it', () => {
  const p = page();
  p.randoms.push(1, 2, 3);
  const seen = [];
  const a = p.bridge.transformCallback((v) => { seen.push(['a', v]); }, true);
  const b = p.bridge.transformCallback(() => { throw new Error('page error'); }, true);
  const c = p.bridge.transformCallback((v) => { seen.push(['c', v]); }, true);
  // As the shell's reply scripts call it: one JSON literal argument.
  p.run(`window[${q(N.bridgeGlobal)}].runCallbacks([[${a},{"x":[1]}],[${b},null],[77,0],[${c},"z"]]);`);
  assert.deepStrictEqual(JSON.parse(JSON.stringify(seen)), [['a', { x: [1] }], ['c', 'z']]);
  assert.deepStrictEqual([...p.bridge.callbacks.keys()], []);
  assert.strictEqual(p.console.warn.length, 1);
  assert.ok(p.console.warn[0].includes('77'));
});

test('invoke: arguments default to an empty object; the call object reaches the send function', () => {
  const p = page();
  p.randoms.push(31, 32);
  p.bridge.invoke('plugin:app|name');
  assert.strictEqual(p.fetches[0].init.body, '{}');
  assert.strictEqual(new Headers(p.fetches[0].init.headers).get(N.callbackHeader), '31');
  assert.deepStrictEqual([...p.bridge.callbacks.keys()], [31, 32]);
});

test('invoke: calls made before the dispatcher exists are queued and sent in order', async () => {
  // Withholds the dispatcher's definition until the test releases it.
  const before = (run) => run(`(function () {
    var define = Object.defineProperty;
    var withheld = null;
    Object.defineProperty = function (object, name, descriptor) {
      if (name === 'ipc' && object === window[${q(N.bridgeGlobal)}]) { withheld = [object, descriptor]; return object; }
      return define(object, name, descriptor);
    };
    window.releaseDispatcher = function () { Object.defineProperty = define; define(withheld[0], 'ipc', withheld[1]); };
  })();`);
  const p = page([], { before });
  assert.strictEqual(p.bridge.ipc, undefined);
  const a = p.bridge.invoke('a');
  p.bridge.invoke('b');
  assert.deepStrictEqual(p.commands(), []);
  assert.strictEqual(p.intervals.size, 1);
  const [[timer, { fn, ms }]] = [...p.intervals];
  assert.strictEqual(ms, 50);
  fn();
  assert.deepStrictEqual(p.commands(), []);
  p.run('releaseDispatcher()');
  p.bridge.invoke('c');  // waits behind the queued calls
  fn();
  assert.deepStrictEqual(p.commands(), ['a', 'b', 'c']);
  assert.ok(!p.intervals.has(timer));
  p.fetches[0].resolve(response({ body: '"A"' }));
  assert.deepStrictEqual(await settle(a), { ok: true, value: 'A' });
});

test('convertFileSrc', () => {
  const cases = [
    [[], '"/tmp/a b.png"', 'asset://localhost/%2Ftmp%2Fa%20b.png'],
    [['--os', 'macos'], '"/tmp/a b.png"', 'asset://localhost/%2Ftmp%2Fa%20b.png'],
    [['--os', 'macos'], '"/x", "stream"', 'stream://localhost/%2Fx'],
    [['--os', 'windows'], '"C:\\\\a b"', 'http://asset.localhost/C%3A%5Ca%20b'],
    [['--os', 'windows', '--https'], '"/x"', 'https://asset.localhost/%2Fx'],
    [['--os', 'android'], '"/x", "media"', 'http://media.localhost/%2Fx'],
  ];
  for (const [args, call, expected] of cases) {
    const p = page(args);
    assert.strictEqual(p.run(`window[${q(N.bridgeGlobal)}].convertFileSrc(${call})`), expected, args.join(' '));
  }
});

test('event dispatch: each listed listener runs with its own id; unregisterListener drops the handler', () => {
  const p = page();
  const received = [];
  const handler = (name) => p.bridge.transformCallback((event) => {
    received.push({ name, id: event.id, event: event.event, payload: event.payload, object: event });
  });
  p.randoms.push(500, 600);
  const a = handler('a');
  const b = handler('b');
  // Records in the bootstrap's listeners object, as the native listen scripts add them.
  const addRecord = (event, id, handlerId) => p.run(`(function () {
    var all = window[${q(N.listenersObject)}];
    var entry = all[${q(event)}] || (all[${q(event)}] = Object.create(null));
    Object.defineProperty(entry, ${id}, { value: { target: { kind: 'Any' }, handlerId: ${handlerId} }, configurable: true });
  })()`);
  addRecord('my-event', 7, a);
  addRecord('my-event', 9, b);
  const dispatch = (event, ids) => p.run(`window[${q(N.listenersFunction)}](${q(event)}, ${q(ids)})`);

  dispatch({ event: 'my-event', payload: { a: 1 } }, [9, 4, 7]);
  assert.deepStrictEqual(received.map((r) => [r.name, r.id, r.event, r.payload.a]),
    [['b', 9, 'my-event', 1], ['a', 7, 'my-event', 1]]);
  assert.strictEqual(received[0].object, received[1].object);
  dispatch({ event: 'other', payload: null }, [7]);
  assert.strictEqual(received.length, 2);

  p.run(`window[${q(N.eventSupportGlobal)}].unregisterListener('my-event', 7)`);
  assert.ok(!p.bridge.callbacks.has(a));
  assert.ok(p.bridge.callbacks.has(b));
  assert.ok(p.run(`Object.getOwnPropertyDescriptor(window[${q(N.listenersObject)}]['my-event'], 7) !== undefined`));
  p.run(`window[${q(N.eventSupportGlobal)}].unregisterListener('nothing', 1)`);
  p.run(`window[${q(N.eventSupportGlobal)}].unregisterListener('my-event', 99)`);
  dispatch({ event: 'my-event', payload: { a: 2 } }, [7, 9]);
  assert.deepStrictEqual(received.slice(2).map((r) => [r.name, r.id]), [['b', 9]]);
  assert.strictEqual(p.console.warn.length, 1);  // the removed handler's id
  assert.deepStrictEqual(p.commands(), []);       // nothing was told to the native side
});

test('the listeners object is the bootstrap\'s: no page replaces it, and dispatch reads only it', () => {
  const p = page();
  const received = [];
  const handler = p.bridge.transformCallback((event) => received.push(event.id));
  const listeners = p.run(`window[${q(N.listenersObject)}]`);
  assert.ok(listeners, 'there before any page script');
  assert.strictEqual(Object.getPrototypeOf(listeners), null);
  assert.deepStrictEqual(Object.keys(listeners), []);
  // A page tries to put an object of its own there, and to hook what the
  // dispatch would look up at run time.
  const mine = `{ e: { 3: { target: { kind: 'Any' }, handlerId: ${handler} } } }`;
  assert.throws(() => p.run(`Object.defineProperty(window, ${q(N.listenersObject)}, { value: ${mine} })`),
                { name: 'TypeError' });
  p.run(`window[${q(N.listenersObject)}] = ${mine}`);
  p.run(`delete window[${q(N.listenersObject)}]`);
  assert.strictEqual(p.run(`window[${q(N.listenersObject)}]`), listeners);
  p.run('Object.prototype.hasOwnProperty = function () { return true; }');
  p.run('Function.prototype.call = function () { throw new Error("hooked"); }');
  p.run(`window[${q(N.listenersFunction)}]({ event: 'e', payload: null }, [3])`);
  assert.deepStrictEqual(received, [], 'no record of the page\'s own making ran');
  p.run(`window[${q(N.eventSupportGlobal)}].unregisterListener('e', 3)`);
  assert.ok(p.bridge.callbacks.has(handler));
});

test('event dispatch without any listener does nothing', () => {
  const p = page();
  p.run(`window[${q(N.listenersFunction)}]({ event: 'e', payload: 1 }, [1, 2])`);
  assert.deepStrictEqual(p.console.warn, []);
});

test('path constants', () => {
  const p = page();
  assert.deepStrictEqual(JSON.parse(JSON.stringify(p.bridge.plugins.path)), { sep: '/', delimiter: ':' });
});

test('print sends the print command and returns its promise', async () => {
  const p = page();
  const call = p.run('window.print()');
  assert.deepStrictEqual(p.commands(), ['plugin:webview|print']);
  p.fetches[0].resolve(response({ status: 'error', body: '"Command plugin:webview|print not allowed by ACL"' }));
  assert.deepStrictEqual(await settle(call), { ok: false, value: 'Command plugin:webview|print not allowed by ACL' });
});

// ------------------------------------------------------------ drag regions

function element(value) {
  return { getAttribute: (name) => (name === N.dragRegionAttribute ? value : null) };
}

test('drag regions: presses', () => {
  const marked = element('');
  const child = { ...element(null), parentElement: marked };
  const cases = [
    ['marked, one click', { target: marked, button: 0, detail: 1 }, ['plugin:window|start_dragging'], true],
    ['value "true"', { target: element('true'), button: 0, detail: 1 }, ['plugin:window|start_dragging'], true],
    ['value "false"', { target: element('false'), button: 0, detail: 1 }, [], false],
    ['unmarked', { target: element(null), button: 0, detail: 1 }, [], false],
    ['child of a marked element', { target: child, button: 0, detail: 1 }, [], false],
    ['secondary button', { target: marked, button: 2, detail: 1 }, [], false],
    ['middle button', { target: marked, button: 1, detail: 1 }, [], false],
    ['triple click', { target: marked, button: 0, detail: 3 }, [], false],
  ];
  for (const os of ['macos', 'linux']) {
    for (const [name, fields, commands, stopped] of cases) {
      const p = page(['--os', os]);
      const event = p.fire('mousedown', { clientX: 1, clientY: 1, ...fields });
      assert.deepStrictEqual(p.commands(), commands, `${os}: ${name}`);
      assert.strictEqual(event.prevented, stopped, `${os}: ${name}`);
      assert.strictEqual(event.stopped, stopped, `${os}: ${name}`);
    }
  }
});

test('drag regions: a double click toggles on release on macOS, only without movement', () => {
  const toggle = 'plugin:window|internal_toggle_maximize';
  const cases = [
    ['same place', { clientX: 10, clientY: 20 }, [toggle]],
    ['moved one pixel right', { clientX: 11, clientY: 20 }, []],
    ['moved one pixel down', { clientX: 10, clientY: 21 }, []],
    ['released elsewhere', { clientX: 10, clientY: 20, target: element(null) }, []],
    ['released with a count of 3', { clientX: 10, clientY: 20, detail: 3 }, []],
  ];
  const marked = element('yes');
  for (const [name, release, commands] of cases) {
    const p = page(['--os', 'macos']);
    const press = p.fire('mousedown', { target: marked, button: 0, detail: 2, clientX: 10, clientY: 20 });
    assert.deepStrictEqual(p.commands(), [], name);
    assert.ok(!press.prevented, name);
    p.fire('mouseup', { target: marked, button: 0, detail: 2, ...release });
    assert.deepStrictEqual(p.commands(), commands, name);
    // A later release alone does nothing.
    p.fire('mouseup', { target: marked, button: 0, detail: 2, clientX: 10, clientY: 20 });
    assert.deepStrictEqual(p.commands(), commands, name);
  }
  const p = page(['--os', 'macos']);
  p.fire('mouseup', { target: marked, button: 0, detail: 2, clientX: 0, clientY: 0 });
  assert.deepStrictEqual(p.commands(), [], 'release without a press');
});

test('drag regions: other systems toggle on the second press and never listen to releases', () => {
  const p = page(['--os', 'linux']);
  assert.deepStrictEqual(p.listeners.map((l) => [l.type, l.options]), [['mousedown', true]]);
  p.fire('mousedown', { target: element(''), button: 0, detail: 2, clientX: 3, clientY: 4 });
  assert.deepStrictEqual(p.commands(), ['plugin:window|internal_toggle_maximize']);
});

// ------------------------------------------------------------ zoom hotkeys

function zoomValues(p) {
  return p.fetches
    .filter((f) => f.url.endsWith(encodeURIComponent('plugin:webview|set_webview_zoom')))
    .map((f) => JSON.parse(f.init.body).value);
}

test('zoom hotkeys are absent unless enabled', () => {
  const p = page();
  assert.ok(!p.listeners.some((l) => l.type === 'keydown' || l.type === 'mousewheel'));
});

test('zoom hotkeys: plain double steps, reset, clamp', () => {
  const cases = [
    ['linux', 'ctrlKey', 'metaKey'],
    ['macos', 'metaKey', 'ctrlKey'],
  ];
  for (const [os, command, other] of cases) {
    const p = page(['--os', os, '--zoom']);
    const key = (k, held = command) => p.fire('keydown', { key: k, [held]: true });
    for (const k of ['+', '=', '+']) key(k);
    assert.deepStrictEqual(zoomValues(p), [1.2, 1.4, 1.5999999999999999], os);
    key('+', other);
    key('a');
    p.fire('keydown', { key: '+' });
    assert.strictEqual(zoomValues(p).length, 3, os);
    key('0');
    for (let i = 0; i < 5; i++) key('-');
    assert.deepStrictEqual(zoomValues(p).slice(3),
      [1, 0.8, 0.6000000000000001, 0.4000000000000001, 0.20000000000000007, 0.2], os);
    key('-');
    assert.strictEqual(zoomValues(p).at(-1), 0.2, os);
    key('0');
    for (let i = 0; i < 60; i++) key('=');
    const values = zoomValues(p);
    assert.strictEqual(values.at(-1), 10, os);
    assert.ok(values.every((v) => v >= 0.2 && v <= 10), os);
  }
});

test('zoom hotkeys: Control with the mouse wheel', () => {
  const p = page(['--zoom']);
  const up = p.fire('mousewheel', { ctrlKey: true, deltaY: -3 });
  const down = p.fire('mousewheel', { ctrlKey: true, deltaY: 0 });
  const ignored = p.fire('mousewheel', { ctrlKey: false, deltaY: -3 });
  assert.deepStrictEqual(zoomValues(p), [1.2, 1]);
  assert.ok(up.prevented && down.prevented && !ignored.prevented);
  const wheel = p.listeners.find((l) => l.type === 'mousewheel');
  assert.strictEqual(wheel.options.passive, false);
});

// ------------------------------------------------------------ runner

let unhandled = [];
process.on('unhandledRejection', (reason) => { unhandled.push(reason); });

(async () => {
  let failed = 0;
  for (const t of tests) {
    unhandled = [];
    try {
      await t.fn();
      await flush();
      if (unhandled.length) throw new Error('unhandled rejections: ' + unhandled.map(String).join('; '));
      console.log('ok     ' + t.name);
    } catch (e) {
      failed++;
      console.log('FAILED ' + t.name + '\n' + (e && e.stack ? e.stack : e));
    }
  }
  console.log(`${tests.length - failed} of ${tests.length} passed`);
  process.exit(failed ? 1 : 0);
})();
