#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own; exit 77 (skipped) when Xvfb cannot start.
# Usage: with-xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if [ -n "${VESTREL_SKIP_REASON:-}" ]; then echo "SKIPPED: $VESTREL_SKIP_REASON"; exit 77; fi
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "SKIPPED: Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"; exit 77; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "SKIPPED: Xvfb did not report a display within 10 seconds"; exit 77; }
export DISPLAY=:$(head -n 1 "$work/display")
export LIBGL_ALWAYS_SOFTWARE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
# GTK and WebKit keep caches for the process's life; only the program's own leaks count.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:suppressions=$(cd "$(dirname "$0")" && pwd)/ubsan-webkit.supp"
status=0
"$@" || status=$?
exit "$status"
