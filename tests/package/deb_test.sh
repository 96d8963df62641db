#!/usr/bin/env bash
# The Debian package, made and checked for real. One step per call:
#
#   deb_test.sh build    <source dir> <work dir>
#       scripts/package makes a Release package of the program with a local
#       page (page/) that asks for the packaging kind; its path goes to
#       <work dir>/package-path.
#   deb_test.sh contents <work dir> <version> <marker as built>
#       the files, their modes, the control fields, the desktop file and the
#       metainfo (desktop-file-validate, appstreamcli), the packaging marker of
#       the packaged program ("DEB") and of the build's own program (as built).
#   deb_test.sh lintian  <work dir>
#       lintian shows every tag it finds and fails on errors (skipped, status
#       77, when lintian is not installed).
#   deb_test.sh run      <work dir>
#       unpacks the package into a temporary root (dpkg-deb -x) and starts the
#       unpacked program from another folder on $DISPLAY; its page must turn
#       green (both bridge paths answered "deb"); the window's class must be
#       the desktop file's StartupWMClass; Ctrl+W must end it with status 0.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
step="${1:?step}"
shift

# Occurrences of a text in a binary file.
count_in() { LC_ALL=C grep -aoF -- "$1" "$2" | wc -l; }

build_step() {
  local src="$1" work="$2"
  mkdir -p "$work"
  rm -f "$work/package-path"
  MORVEL_PACKAGE_BUILD_DIR="$work/build" "$src/scripts/package" \
    -DMORVEL_FRONTEND_DIR="$src/tests/package/page" -DMORVEL_SERVICE_URL=index.html \
    >"$work/package-path"
  echo "package: $(cat "$work/package-path")"
}

package_of() {
  local work="$1"
  [ -s "$work/package-path" ] || fail "no package was made (the build step failed)"
  cat "$work/package-path"
}

contents_step() {
  local work="$1" version="$2" marker="$3"
  local deb; deb="$(package_of "$work")"
  local arch; arch="$(dpkg --print-architecture)"
  [ "$(basename "$deb")" = "morvel_${version}_${arch}.deb" ] || fail "package file name: $deb"

  # Every file and folder, with its mode; nothing more, nothing less.
  local want got
  want="$(sort <<EOF
drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/morvel
drwxr-xr-x ./usr/lib/
drwxr-xr-x ./usr/lib/morvel/
drwxr-xr-x ./usr/lib/morvel/webext/
-rw-r--r-- ./usr/lib/morvel/webext/libmorvel_webext.so
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/applications/
-rw-r--r-- ./usr/share/applications/com.morvel.desktop.desktop
drwxr-xr-x ./usr/share/com.morvel.desktop/
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/morvel/
-rw-r--r-- ./usr/share/doc/morvel/changelog.gz
-rw-r--r-- ./usr/share/doc/morvel/copyright
drwxr-xr-x ./usr/share/icons/
drwxr-xr-x ./usr/share/icons/hicolor/
drwxr-xr-x ./usr/share/icons/hicolor/128x128/
drwxr-xr-x ./usr/share/icons/hicolor/128x128/apps/
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/com.morvel.desktop.png
drwxr-xr-x ./usr/share/icons/hicolor/256x256/
drwxr-xr-x ./usr/share/icons/hicolor/256x256/apps/
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/com.morvel.desktop.png
drwxr-xr-x ./usr/share/icons/hicolor/32x32/
drwxr-xr-x ./usr/share/icons/hicolor/32x32/apps/
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/com.morvel.desktop.png
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/morvel.1.gz
drwxr-xr-x ./usr/share/metainfo/
-rw-r--r-- ./usr/share/metainfo/com.morvel.desktop.metainfo.xml
EOF
)"
  local listing; listing="$(dpkg-deb -c "$deb")"
  local foreign; foreign="$(awk '$2 != "root/root"' <<<"$listing")"
  [ -z "$foreign" ] || fail "files not owned by root:
$foreign"
  got="$(awk '{print $1, $NF}' <<<"$listing" | sort)"
  [ "$got" = "$want" ] || fail "package contents differ (- wanted, + found):
$(diff <(echo "$want") <(echo "$got") || true)"

  # Control fields.
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = morvel ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = web ] || fail "Section: $(field Section)"
  [ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
  [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
  [ -n "$(field Installed-Size)" ] || fail "no Installed-Size"
  local description; description="$(field Description)"
  [ "$(head -n1 <<<"$description")" = "Desktop app of the Morvel web service" ] ||
    fail "synopsis: $(head -n1 <<<"$description")"
  [ "$(wc -l <<<"$description")" -ge 2 ] || fail "no extended description"
  # Dependencies computed from the binaries: the toolkit, the engine, the C library.
  local depends names; depends="$(field Depends)"
  names="$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//')"
  for lib in libc6 libstdc++6 libgtk-4-1 libwebkitgtk-6.0-4 libjavascriptcoregtk-6.0-1 libsoup-3.0-0 \
             libboost-json1.81.0 libboost-url1.81.0; do
    grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
  done

  local root; root="$(mktemp -d)"
  trap 'rm -rf "$root"' RETURN
  dpkg-deb -x "$deb" "$root"

  # Desktop integration files.
  local desktop="$root/usr/share/applications/com.morvel.desktop.desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
  for key in "Name=Morvel" "Exec=morvel" "Icon=com.morvel.desktop" "StartupWMClass=morvel" \
             "Comment=Desktop app of the Morvel web service" "Categories=Network;" "Terminal=false"; do
    grep -qx "$key" "$desktop" || fail "desktop file lacks $key"
  done
  local metainfo="$root/usr/share/metainfo/com.morvel.desktop.metainfo.xml"
  appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
  grep -q "<id>com.morvel.desktop</id>" "$metainfo" || fail "metainfo id"
  grep -q '<launchable type="desktop-id">com.morvel.desktop.desktop</launchable>' "$metainfo" ||
    fail "metainfo launchable"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release $version"
  local size
  for size in 32 128 256; do
    local png="$root/usr/share/icons/hicolor/${size}x${size}/apps/com.morvel.desktop.png"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "icon $png is not ${size}x${size}"
  done

  # The packaging marker: the kind "DEB" in the packaged program, the marker as
  # built in the build's own program.
  local prefix="${marker:0:${#marker}-3}"
  local packaged="$root/usr/bin/morvel" built="$work/build/src/morvel"
  [ "$(count_in "${prefix}DEB" "$packaged")" = 1 ] || fail "the packaged program does not carry ${prefix}DEB once"
  [ "$(count_in "$marker" "$packaged")" = 0 ] || fail "the packaged program still carries $marker"
  [ "$(count_in "$marker" "$built")" = 1 ] || fail "the build's program does not carry $marker once"
  [ "$(count_in "${prefix}DEB" "$built")" = 0 ] || fail "the build's program was marked"
  echo "contents: $deb passes"
}

lintian_step() {
  local work="$1"
  local deb; deb="$(package_of "$work")"
  if ! command -v lintian >/dev/null; then
    echo "lintian is not installed"
    exit 77
  fi
  # Every tag is shown; errors fail the step.
  lintian --display-info --pedantic --fail-on error "$deb"
  echo "lintian: no errors"
}

run_step() {
  local work="$1"
  local deb; deb="$(package_of "$work")"
  [ -n "${DISPLAY:-}" ] || fail "no X display (scripts/test runs the tests under Xvfb)"
  # Globals: the exit trap reads them after this function has returned.
  tmp="$(mktemp -d)"
  pid=""
  cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
  }
  trap cleanup EXIT
  dpkg-deb -x "$deb" "$tmp/root"
  mkdir -p "$tmp/home" "$tmp/elsewhere"

  # Started from a folder that is neither the tree nor the build, with a home
  # of its own so the user's web data stays untouched.
  (cd "$tmp/elsewhere" && exec env HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" \
     XDG_CACHE_HOME="$tmp/home/.cache" XDG_CONFIG_HOME="$tmp/home/.config" \
     "$tmp/root/usr/bin/morvel" >"$tmp/out.log" 2>"$tmp/err.log") &
  pid=$!
  ended() {
    local status=0
    wait "$pid" || status=$?
    pid=""
    fail "the program ended early with status $status; its errors:
$(cat "$tmp/err.log")"
  }

  local win="" deadline=$((SECONDS + 30))
  while [ -z "$win" ]; do
    kill -0 "$pid" 2>/dev/null || ended
    [ "$SECONDS" -lt "$deadline" ] || fail "no window within 30 s"
    win="$(xdotool search --onlyvisible --pid "$pid" --name '^Morvel$' 2>/dev/null | head -n1 || true)"
    [ -n "$win" ] || sleep 0.2
  done

  # The page paints its outcome over the whole window.
  local shot="$work/run-screenshot.png" colour="" verdict=""
  deadline=$((SECONDS + 60))
  while [ -z "$verdict" ]; do
    kill -0 "$pid" 2>/dev/null || ended
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.5
    import -window "$win" "$shot" 2>/dev/null || continue
    local w h
    read -r w h < <(identify -format '%w %h\n' "$shot")
    local at="p{$((w / 2)),$((h * 2 / 3))}"
    colour="$(convert "$shot" -format "%[fx:int(255*$at.r+0.5)] %[fx:int(255*$at.g+0.5)] %[fx:int(255*$at.b+0.5)]" info:)"
    local r g b
    read -r r g b <<<"$colour"
    if [ "$r" -lt 40 ] && [ "$g" -gt 120 ] && [ "$b" -lt 40 ]; then verdict=pass; fi
    if [ "$r" -gt 150 ] && [ "$g" -lt 50 ] && [ "$b" -lt 50 ]; then verdict=fail; fi
  done
  [ "$verdict" = pass ] || fail "the page did not answer \"deb\" on both bridge paths (colour: $colour, \
${verdict:-no answer within 60 s}); screenshot: $shot"

  local class want
  class="$(xprop -id "$win" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')"
  want="$(sed -n 's/^StartupWMClass=//p' "$tmp/root/usr/share/applications/com.morvel.desktop.desktop")"
  [ "$class" = "$want" ] || fail "window class '$class', desktop file's StartupWMClass '$want'"

  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+w
  deadline=$((SECONDS + 20))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after Ctrl+W"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "exit status $status after Ctrl+W"
  echo "run: the unpacked program answered \"deb\" on both bridge paths and ended with status 0"
}

case "$step" in
  build) build_step "$@" ;;
  contents) contents_step "$@" ;;
  lintian) lintian_step "$@" ;;
  run) run_step "$@" ;;
  *) fail "unknown step $step" ;;
esac
