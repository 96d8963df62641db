// What scripts/mac-ci sees of a program's window from the outside (macOS,
// `osascript -l JavaScript`):
//   window.js find PID     "<window id> <width> <height>" of the program's
//                          largest window on screen (points), or nothing
//   window.js colours FILE "<red> <green> <blue> <distinct>": the centre's
//                          colour (0-255) of a screenshot, and how many
//                          colours a grid of 64 samples holds
ObjC.import("AppKit");
ObjC.import("CoreGraphics");

function find(pid) {
  const list = ObjC.deepUnwrap(
    ObjC.castRefToObject($.CGWindowListCopyWindowInfo($.kCGWindowListOptionOnScreenOnly, $.kCGNullWindowID)));
  let best = null;
  for (const w of list || []) {
    if (w.kCGWindowOwnerPID !== pid || w.kCGWindowLayer !== 0) continue;
    const b = w.kCGWindowBounds;
    if (!best || b.Width * b.Height > best.Width * best.Height) best = Object.assign({ id: w.kCGWindowNumber }, b);
  }
  return best ? `${best.id} ${Math.round(best.Width)} ${Math.round(best.Height)}` : "";
}

function colours(file) {
  const image = $.NSBitmapImageRep.imageRepWithContentsOfFile(file);
  if (image.isNil()) throw new Error("cannot read " + file);
  const w = image.pixelsWide, h = image.pixelsHigh;
  const at = (x, y) => {
    const c = image.colorAtXY(x, y).colorUsingColorSpace($.NSColorSpace.sRGBColorSpace);
    return [c.redComponent, c.greenComponent, c.blueComponent].map((v) => Math.round(v * 255));
  };
  const seen = new Set();
  for (let i = 1; i <= 8; i++) for (let j = 1; j <= 8; j++) seen.add(at(Math.floor(w * i / 9), Math.floor(h * j / 9)).join(","));
  return at(Math.floor(w / 2), Math.floor(h / 2)).concat([seen.size]).join(" ");
}

function run(argv) {
  if (argv[0] === "find") return find(parseInt(argv[1], 10));
  if (argv[0] === "colours") return colours(argv[1]);
  throw new Error("usage: window.js find PID | colours FILE");
}
