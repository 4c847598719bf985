#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1280 x 1024), optionally
# under openbox, and ends both with it.
#
#   xvfb-session.sh [--window-manager] COMMAND [ARGS...]
#
# Xvfb picks a free display itself (-displayfd), so tests started side by
# side never race for one number as `xvfb-run -a` does. With
# --window-manager the command starts only once openbox has announced itself
# on the root window: tests measure frames and focus, which a manager still
# starting would not give yet.
set -u
window_manager=0
if [[ "${1:-}" == "--window-manager" ]]; then
  window_manager=1
  shift
fi

work=$(mktemp -d)
cleanup() {
  [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
  >"$work/server.log" 2>&1 &
server_pid=$!
exec 3>&-

# The server writes its display number once it accepts clients.
for _ in $(seq 1 600); do
  [[ -s "$work/display" ]] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s "$work/display" ]]; then
  echo "Xvfb gave no display within 60 s" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

if [[ $window_manager == 1 ]] && command -v openbox >/dev/null; then
  openbox >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

QT_QPA_PLATFORM=xcb "$@"
