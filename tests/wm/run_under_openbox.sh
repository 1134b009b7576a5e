#!/usr/bin/env bash
# Runs a test program on an X display of its own with a real window manager:
# starts Xvfb on a free display (the server picks the number), starts openbox
# on it, waits until openbox manages the display, runs the program there with
# Qt's xcb platform, and stops both afterwards.
#   run_under_openbox.sh <program> [args...]
# XVFB_SCREEN sets the screen (default 1600x1000x24).
set -uo pipefail

# Listing the tests (ctest's discovery) needs no display.
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits, while the process $1 runs, for the command that follows to succeed;
# fails when the process has ended without it. However long a busy machine
# takes, the test's time limit is the only bound.
wait_while_running() {
  local pid="$1"
  shift
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || "$@" || return 1
    sleep 0.1
  done
}

# The server writes the display number it took to the descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1600x1000x24}" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
if ! wait_while_running "$xvfb_pid" test -s "$work/display"; then
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# openbox keeps its settings and cache in the work folder, not the user's.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# openbox names itself before it has worked out the desktop's work area: it
# is ready once it has published both.
wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q "="
}
if ! wait_while_running "$wm_pid" wm_ready; then
  echo "openbox did not take the display $DISPLAY" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

# Under LeakSanitizer, leaks inside the X platform's libraries are theirs.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
QT_QPA_PLATFORM=xcb "$@"
