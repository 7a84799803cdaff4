#!/usr/bin/env bash
# help-programs.sh BUILD_DIR
# Each program as its user meets it, with no web browser anywhere on PATH: under X with a window manager,
# F1 opens the manual window in the interface's language (English and Chinese), and Shift+F1 followed by a
# click on a control shows that control's explanation. The manual windows are photographed into
# BUILD_DIR/help-test/ to be looked at.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/../scripts/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/help-programs-XXXXXX")
pids=()
pondra_language=$build/pondra/language.ini
[ -f "$pondra_language" ] && cp "$pondra_language" "$work/pondra-language.ini"
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -f "$work/pondra-language.ini" ]; then cp "$work/pondra-language.ini" "$pondra_language"; else rm -f "$pondra_language"; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display of its own (-noreset), whatever DISPLAY it was given: the programs start one after another.
start_private_xvfb
pids+=("$xvfb_pid")
# A window manager, so that windows can be activated and closed as a user does; ready when it has
# announced itself on the root window.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data COMPORTS_DIR=$work/comports
mkdir -p "$COMPORTS_DIR" "$work/empty-path" "$build/help-test"
tools=$(command -v xdotool xprop xwininfo import | xargs -n1 dirname | sort -u | tr '\n' ' ')

# window_titled CLASS PATTERN SECONDS: the first visible window of CLASS whose title matches the regular
# expression, once one is there. The title is read as the window manager shows it (_NET_WM_NAME):
# xdotool's own --name search reads the old WM_NAME, which Xlib encodes after the program's C locale, and
# a desktop language whose locale is not installed here (zh_CN) leaves it garbled.
window_titled() {
  local class=$1 pattern=$2 deadline=$((SECONDS + $3)) id
  while :; do
    for id in $(xdotool search --onlyvisible --class "$class" 2>/dev/null); do
      if [[ $(xdotool getwindowname "$id" 2>/dev/null) =~ $pattern ]]; then
        echo "$id"
        return
      fi
    done
    ((SECONDS < deadline)) || return 0
    sleep 0.2
  done
}

# whats_this_popup CLASS: the What's This explanation on screen, if any. Qt shows it as a popup: a window
# the window manager leaves alone (override-redirect), neither a tooltip nor a menu, and no dialog.
whats_this_popup() {
  local id
  for id in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
      ! xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q -E 'TOOLTIP|MENU'; then
      echo "$id"
      return
    fi
  done
}

# activate WINDOW: in front and holding the keyboard.
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; }

# check NAME LANGUAGE-TITLE WORKDIR PROGRAM [ENV...]: starts the program with an empty PATH, presses F1
# until the manual window titled TITLE is there (the first press may come before the window takes keys);
# then Shift+F1, moves to the toolbar's first button and clicks it, until the explanation shows. Each step
# waits for what it expects, up to a deadline; a slow machine only makes it slower.
check() {
  local name=$1 title=$2 dir=$3 exe=$4 win manual popup deadline
  shift 4
  (cd "$dir" && exec env PATH="$work/empty-path" "$@" "$exe") &
  local app=$!
  pids+=("$app")
  win=$(window_titled "$class" "$name_pattern" 120)
  if [ -z "$win" ]; then
    fail "$name: no main window"
    kill "$app"
    wait "$app" 2>/dev/null || true
    unset 'pids[-1]'
    return
  fi

  manual=
  deadline=$((SECONDS + 120))
  while [ -z "$manual" ] && ((SECONDS < deadline)); do
    activate "$win"
    xdotool key F1
    manual=$(window_titled "$class" "^$title\$" 5)
  done
  if [ -z "$manual" ]; then
    fail "$name: F1 opened no window titled \"$title\""
  else
    echo "ok: $name: F1 opened \"$title\""
    import -window "$manual" "$build/help-test/$name.png"
    # Closed the way a user closes it (the window manager asks the program), and gone before going on.
    activate "$manual"
    xdotool key alt+F4
    for _ in $(seq 300); do
      xdotool getwindowname "$manual" >/dev/null 2>&1 || break
      xdotool search --onlyvisible --class "$class" 2>/dev/null | grep -q -x "$manual" || break
      sleep 0.1
    done
  fi

  popup=
  deadline=$((SECONDS + 120))
  while [ -z "$popup" ] && ((SECONDS < deadline)); do
    activate "$win"
    xdotool key shift+F1
    # A user's pointer comes to the control before the click: a move of its own, then the press.
    xdotool mousemove --window "$win" 1 1 mousemove --sync --window "$win" "$toolbar_x" "$toolbar_y" || true
    xdotool click 1
    for _ in $(seq 50); do
      popup=$(whats_this_popup "$class")
      [ -n "$popup" ] && break
      sleep 0.1
    done
    [ -n "$popup" ] || xdotool key Escape # still in What's This mode, or a late popup: start again
  done
  if [ -n "$popup" ]; then
    echo "ok: $name: What's This showed an explanation"
    import -window "$popup" "$build/help-test/$name-whatsthis.png"
    xdotool key Escape
  else
    fail "$name: Shift+F1 and a click on the toolbar showed nothing"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  unset 'pids[-1]'
}

# Fenmark: its windows are English; the manual follows the desktop's language.
mkdir -p "$work/fenmark"
name_pattern="^Graphic force gauge softwere" class=Fenmark toolbar_x=24 toolbar_y=45
check fenmark-en "Fenmark user manual" "$work/fenmark" "$build/fenmark/Fenmark" LANG=en_US.UTF-8 LC_ALL=
check fenmark-zh_CN "Fenmark 用户手册" "$work/fenmark" "$build/fenmark/Fenmark" LANG=zh_CN.UTF-8 LC_ALL=

# Pondra: the language of its bundle.
mkdir -p "$work/pondra"
name_pattern="^Pondra - " class=Pondra toolbar_x=28 toolbar_y=38
printf '[language]\nlanguage=en-us\n' >"$pondra_language"
check pondra-en "Pondra user manual" "$work/pondra" "$build/pondra/Pondra"
printf '[language]\nlanguage=cn\n' >"$pondra_language"
check pondra-zh_CN "Pondra 用户手册" "$work/pondra" "$build/pondra/Pondra"

# Quorvex: the language of its settings file.
name_pattern="Quorvex - COM" class=Quorvex toolbar_x=24 toolbar_y=35
for pair in "English:en:Quorvex user manual" "Chinese(Simplified):zh_CN:Quorvex 用户手册"; do
  IFS=: read -r language suffix title <<<"$pair"
  mkdir -p "$work/quorvex-$suffix"
  printf '[Setting]\r\nLanguage=%s\r\n' "$language" >"$work/quorvex-$suffix/Quorvex.ini"
  check "quorvex-$suffix" "$title" "$work/quorvex-$suffix" "$build/quorvex/Quorvex"
done

echo "(tools came from: $tools; the programs ran with PATH=$work/empty-path)"
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all help checks passed"
