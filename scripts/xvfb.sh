# shellcheck shell=bash
# Sourced by scripts and tests that need an X display of their own.
#
# start_private_xvfb: starts Xvfb, exports DISPLAY once the server answers a client and sets xvfb_pid
# (the caller stops it).
# - Xvfb picks a free display number itself and reports it only when it is ready (-displayfd), so a slow
#   start on a loaded machine neither leaves the first clients without a server nor races another server
#   for the same number.
# - -noreset: by default an X server resets itself whenever its last client disconnects, and refuses the
#   clients that connect during the reset. Tests start and close one program after another, so there are
#   such moments all the time; without -noreset the next program fails now and then with "could not
#   connect to display".
# - Ready means a client got an answer (xdpyinfo), not that a socket file exists.
start_private_xvfb() {
  local ready number=
  ready=$(mktemp "${TMPDIR:-/tmp}/xvfb-ready-XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1200); do
    if [ "$(wc -l <"$ready")" -ge 1 ]; then
      number=$(tr -dc 0-9 <"$ready")
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$ready"
  if [ -n "$number" ]; then
    for _ in $(seq 600); do
      xdpyinfo -display ":$number" >/dev/null 2>&1 && break
      kill -0 "$xvfb_pid" 2>/dev/null || { number=; break; }
      sleep 0.1
    done
    xdpyinfo -display ":$number" >/dev/null 2>&1 || number=
  fi
  if [ -z "$number" ]; then
    echo "Xvfb did not answer within two minutes" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    return 1
  fi
  export DISPLAY=":$number"
}
