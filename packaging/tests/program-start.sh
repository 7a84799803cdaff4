# Sourced by the installation tests: an X display for the programs they start, and the wait for a
# started program's main window. The caller keeps the processes to stop in the array `pids`.

# A private Xvfb of the test's own (scripts/xvfb.sh: -noreset, ready when it answers), whatever display
# the caller has: the programs start and close one after another, which a server that resets between
# clients does not survive.
# shellcheck source=scripts/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
ensure_display() {
  local xvfb_pid
  start_private_xvfb || return 1
  pids+=("$xvfb_pid")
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
