// The packaging kind as the bridge answers it, or the reason there is none
// (a call that does not answer within 10 s counts as failed).
function askPackagingKind() {
  const timeout = new Promise((_, fail) => setTimeout(() => fail("no answer within 10 s"), 10000));
  return Promise.race([window.__MORVEL__.invoke("plugin:app|bundle_type"), timeout])
    .then((kind) => String(kind), (e) => "error: " + e);
}
