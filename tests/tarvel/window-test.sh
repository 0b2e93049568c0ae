#!/usr/bin/env bash
# The program in its desktop window under Xvfb: the styled Welcome page, a scan driven by
# access keys that shows the result tables, the About box, and the window rectangle kept
# per screen size. Screenshots go to the artefacts folder.
# Usage: window-test.sh TARVEL VESTREL_REG ARTEFACTS_DIR
set -euo pipefail
if [ -n "${VESTREL_SKIP_REASON:-}" ]; then echo "SKIPPED: $VESTREL_SKIP_REASON"; exit 77; fi

app=$1
reg=$2
artefacts=$3
settings_key='HKCU\Software\dravix.example'

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
  [ -f "$work/xvfb.log" ] && sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
  exit 1
}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$artefacts" "$work/etc" "$work/documents" "$work/home"

# A store and a HOSTS file of the test's own; the program's other files under $work too.
export VESTREL_REGISTRY=$work/registry.db
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export XDG_DATA_HOME=$work/home/data XDG_DOCUMENTS_DIR=$work/documents
export VESTREL_UI=window VESTREL_WINDOW_TRACE=$work/trace
# Software drawing: Xvfb has no GPU, and the accessibility bus is not running.
export LIBGL_ALWAYS_SOFTWARE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
# GTK and WebKit keep caches for the process's life; only the program's own leaks count.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:suppressions=$(cd "$(dirname "$0")" && pwd)/ubsan-webkit.supp"
printf '127.0.0.1 localhost\n::1 localhost\n' >"$work/etc/hosts"
"$reg" add 'HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters' /v DataBasePath /t REG_SZ \
  /d "$work/etc" /f >/dev/null

# Starts an X server of width x height on a display number it picks itself; it must not
# reset when the program ends, or the next start may find no server for a moment.
start_x() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
    sleep 0.1
  done
  [ -s "$work/display" ] || skip "Xvfb did not report a display within 10 seconds"
  export DISPLAY=:$(head -n 1 "$work/display")
}

stop_x() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# Waits until a line of the page trace holds the word $1 (the page shows that id).
wait_for_page() {
  for _ in $(seq 300); do
    grep -qw -- "$1" "$work/trace" 2>/dev/null && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for $1"
    sleep 0.1
  done
  fail "the page never showed $1"
}

# The first shown window that xdotool search finds with the arguments given, within ten
# seconds; empty when none appears.
shown_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

start_app() {
  : >"$work/trace"
  "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  wait_for_page SCAN
  window=$(shown_window --pid "$app_pid")
  [ -n "$window" ] || fail "no window of the program appeared"
  # No window manager: focus follows the pointer, so it goes where the keys should.
  xdotool mousemove --window "$window" 200 200
  xdotool windowfocus --sync "$window"
  # The page is applied; give it a moment to paint.
  sleep 1
}

# Runs the cancel action, with Escape or (close_app box) the title bar's close button,
# and waits for a clean end.
close_app() {
  if [ "${1:-}" = box ]; then
    local width
    read -r _ _ width _ <<<"$(geometry)"
    # The close button is the last of the title bar, about 27 pixels from its right end.
    xdotool mousemove --window "$window" $((width - 27)) 25 click 1
  else
    xdotool key --clearmodifiers Escape
  fi
  wait_for_end "after its cancel action"
  [ "$status" = 0 ] || fail "the program ended with status $status"
}

# Waits up to 20 seconds for the program to end ($1: after what); sets status.
wait_for_end() {
  for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end $1"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
}

# The stored setting $1 (decimal), or "none".
setting() {
  local value
  value=$("$reg" query "$settings_key" /v "$1" 2>/dev/null | awk -v name="$1" '$1 == name { print $3 }')
  [ -n "$value" ] && echo $((value)) || echo none
}

# x1 y1 x2 y2 for the screen w.h
stored_rect() {
  echo "$(setting "$1.x1") $(setting "$1.y1") $(setting "$1.x2") $(setting "$1.y2")"
}

geometry() {
  xdotool getwindowgeometry --shell "$window" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s ", $2 }'
}

echo "== first start at 1280x1024: Welcome page, scan, About box"
start_x 1280 1024
start_app
[ "$(stored_rect 1280.1024)" = "none none none none" ] || fail "a rectangle was stored before the first close"
import -window root "$artefacts/window-welcome.png"
read -r first_x first_y first_width first_height <<<"$(geometry)"

xdotool key --clearmodifiers alt+s
wait_for_page FIX_SELECTED_ITEMS
grep -qw registry0 "$work/trace" || grep -qw hosts0 "$work/trace" || fail "the result page holds no suggestion rows"
sleep 1
import -window root "$artefacts/window-scan-result.png"

# F5 and the browser-refresh key reach neither the view nor the page: a reload would run
# the page anew and the page would report its content again.
lines=$(wc -l <"$work/trace")
xdotool key --clearmodifiers F5 XF86Reload
sleep 1
[ "$(wc -l <"$work/trace")" = "$lines" ] || fail "F5 or the refresh key reloaded the page"

xdotool key --clearmodifiers alt+space
sleep 0.5
xdotool key a
about=$(shown_window --name '^About tarvel$')
[ -n "$about" ] || fail "the window menu's About item opened no About box"
sleep 0.5
import -window root "$artefacts/window-about.png"
xdotool key --clearmodifiers Return
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^About tarvel$' 2>/dev/null)" ] || fail "OK left the About box open"

close_app
read -r x1 y1 x2 y2 <<<"$(stored_rect 1280.1024)"
[ "$x1" != none ] && [ "$y2" != none ] || fail "closing stored no rectangle for 1280x1024"
default_width=$((x2 - x1))
default_height=$((y2 - y1))
# The stored rectangle is GTK's (the client area's size); the X window adds title bar
# and frame. The difference is the same for every window of the program.
frame_x=$((x1 - first_x)) frame_y=$((y1 - first_y))
frame_width=$((first_width - default_width)) frame_height=$((first_height - default_height))
[ "$frame_width" -ge 0 ] && [ "$frame_height" -ge 0 ] ||
  fail "stored $x1 $y1 $x2 $y2 for an X window of ${first_width}x$first_height at $first_x,$first_y"

echo "== second start at 1280x1024: the stored rectangle comes back and is kept"
"$reg" add "$settings_key" /v 1280.1024.x1 /t REG_DWORD /d 60 /f >/dev/null
"$reg" add "$settings_key" /v 1280.1024.y1 /t REG_DWORD /d 40 /f >/dev/null
"$reg" add "$settings_key" /v 1280.1024.x2 /t REG_DWORD /d 760 /f >/dev/null
"$reg" add "$settings_key" /v 1280.1024.y2 /t REG_DWORD /d 540 /f >/dev/null
start_app
expected="$((60 - frame_x)) $((40 - frame_y)) $((700 + frame_width)) $((500 + frame_height)) "
[ "$(geometry)" = "$expected" ] || fail "the X window is at $(geometry)instead of $expected"
import -window root "$artefacts/window-restored.png"
close_app
[ "$(stored_rect 1280.1024)" = "60 40 760 540" ] || fail "the rectangle came back as $(stored_rect 1280.1024)"
stop_x

echo "== third start at 1024x768: the default size, and the other screen's rectangle untouched"
start_x 1024 768
start_app
close_app box
read -r x1 y1 x2 y2 <<<"$(stored_rect 1024.768)"
[ "$x1" != none ] || fail "closing stored no rectangle for 1024x768"
[ "$((x2 - x1)) $((y2 - y1))" = "$default_width $default_height" ] ||
  fail "the window was $((x2 - x1))x$((y2 - y1)) at a new screen size, not the default ${default_width}x$default_height"
[ "$(stored_rect 1280.1024)" = "60 40 760 540" ] || fail "the 1280x1024 rectangle changed"

echo "== a start that fails shows its error in a message box"
# A copy of the program without its public key.
mkdir -p "$work/copy"
cp "$app" "$work/copy/"
cp -r "$(dirname "$app")/system" "$work/copy/"
rm "$work/copy/system/publickey.dat"
"$work/copy/$(basename "$app")" >"$work/app.log" 2>&1 &
app_pid=$!
box=$(shown_window --name ' Error$')
[ -n "$box" ] || fail "no error box appeared for a missing public key"
[ "$(xdotool getwindowname "$box")" = "Vestrel Derivate Application - Product name not set yet Error" ] ||
  fail "the error box is titled \"$(xdotool getwindowname "$box")\""
sleep 0.5
import -window root "$artefacts/window-error-box.png"
xdotool mousemove --window "$box" 20 20
xdotool key --clearmodifiers Return
wait_for_end "after its error box"
stop_x

echo "window test passed; screenshots in $artefacts"
