# Sourced by the installation tests: an X display for the programs they start, and the wait for a
# started program's main window. The caller keeps the processes to stop in the array `pids`.

# A private Xvfb on a free display from :140 up, unless DISPLAY is set already.
ensure_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  local n
  for n in $(seq 140 180); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    return 0
  done
}

# wait_for_window TITLE PID SECONDS: waits until a visible window whose name matches TITLE shows, while
# PID lives. Sets `shown` to the window's name and `winpid` to its process ("" for either when none).
wait_for_window() {
  local title=$1 pid=$2 tries=$(($3 * 5)) win
  shown=
  winpid=
  for _ in $(seq "$tries"); do
    for win in $(xdotool search --onlyvisible --name "$title" 2> /dev/null || true); do
      shown=$(xdotool getwindowname "$win" 2> /dev/null || true)
      winpid=$(xdotool getwindowpid "$win" 2> /dev/null || true)
    done
    [ -n "$shown" ] && return 0
    kill -0 "$pid" 2> /dev/null || return 0
    sleep 0.2
  done
}
