# shellcheck shell=bash
# Sourced by scripts that need a private X display when none is given.
#
# start_private_xvfb: starts Xvfb, exports DISPLAY once the server accepts connections and sets xvfb_pid
# (the caller stops it). Xvfb picks a free display number itself and reports it only when it is ready
# (-displayfd), so a slow start on a loaded machine neither leaves the first clients without a server
# nor races another server for the same number.
start_private_xvfb() {
  local ready number=
  ready=$(mktemp "${TMPDIR:-/tmp}/xvfb-ready-XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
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
  if [ -z "$number" ]; then
    echo "Xvfb did not start within two minutes" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    return 1
  fi
  export DISPLAY=":$number"
}
