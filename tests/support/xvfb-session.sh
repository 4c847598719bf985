#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1280 x 1024), optionally
# under openbox, and ends both with it.
#
#   xvfb-session.sh [--window-manager] [--attempts N --attempt-seconds S]
#                   COMMAND [ARGS...]
#
# Xvfb picks a free display itself (-displayfd), so tests started side by
# side never race for one number as `xvfb-run -a` does. With
# --window-manager the command starts only once openbox has announced itself
# on the root window: tests measure frames and focus, which a manager still
# starting would not give yet.
#
# With --attempts, a command that fails or outlives S seconds runs once more
# on a fresh server and window manager: on a loaded machine a window manager
# now and then answers a move or an activation after a test stopped waiting.
# Every attempt's output stays in the log, and a fault that shows each time
# still fails.
set -u
window_manager=0
attempts=1
attempt_seconds=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --window-manager) window_manager=1; shift ;;
    --attempts) attempts=$2; shift 2 ;;
    --attempt-seconds) attempt_seconds=$2; shift 2 ;;
    *) break ;;
  esac
done

work=""
server_pid=""
wm_pid=""
end_session() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  [[ -n "$work" ]] && rm -rf "$work"
  work="" server_pid="" wm_pid=""
}
trap end_session EXIT
trap 'exit 143' TERM INT

# Starts the server (and the window manager); exports DISPLAY.
start_session() {
  work=$(mktemp -d)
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
      return 1
    fi
    sleep 0.1
  done
  if [[ ! -s "$work/display" ]]; then
    echo "Xvfb gave no display within 60 s" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"

  if [[ $window_manager == 1 ]] && command -v openbox >/dev/null; then
    openbox >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 600); do
      timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  fi
}

status=1
for attempt in $(seq 1 "$attempts"); do
  if start_session; then
    if [[ $attempt_seconds -gt 0 ]]; then
      QT_QPA_PLATFORM=xcb timeout --kill-after=5 "$attempt_seconds" "$@"
    else
      QT_QPA_PLATFORM=xcb "$@"
    fi
    status=$?
  else
    status=1
  fi
  end_session
  [[ $status == 0 ]] && break
  if [[ $attempt -lt $attempts ]]; then
    if [[ $status == 124 || $status == 137 ]]; then
      echo "xvfb-session: attempt $attempt ran past ${attempt_seconds} s; once more on a fresh X server" >&2
    else
      echo "xvfb-session: attempt $attempt failed (status $status); once more on a fresh X server" >&2
    fi
  fi
done
exit "$status"
