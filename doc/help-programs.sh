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
if ! xdotool getactivewindow >/dev/null 2>&1 && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data COMPORTS_DIR=$work/comports
mkdir -p "$COMPORTS_DIR" "$work/empty-path" "$build/help-test"
tools=$(command -v xdotool import | xargs -n1 dirname | sort -u | tr '\n' ' ')

window_of() { timeout "${2:-60}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1 || true; }
popups_of() { xdotool search --onlyvisible --class "$1" 2>/dev/null | wc -l; }

# check NAME LANGUAGE-TITLE WORKDIR PROGRAM [ENV...]: starts the program with an empty PATH, presses F1 and
# waits for the manual window titled TITLE; then Shift+F1 and a click on the toolbar's first button.
check() {
  local name=$1 title=$2 dir=$3 exe=$4 win manual before after
  shift 4
  (cd "$dir" && exec env PATH="$work/empty-path" "$@" "$exe") &
  local app=$!
  pids+=("$app")
  win=$(window_of "$name_pattern")
  if [ -z "$win" ]; then fail "$name: no main window"; kill "$app"; unset 'pids[-1]'; return; fi
  sleep 3 # splash screens, the first paint
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key F1
  manual=$(window_of "^$title\$" 30)
  if [ -z "$manual" ]; then
    fail "$name: F1 opened no window titled \"$title\""
  else
    echo "ok: $name: F1 opened \"$title\""
    import -window "$manual" "$build/help-test/$name.png"
    xdotool windowclose "$manual" 2>/dev/null || xdotool key --window "$manual" alt+F4
  fi
  sleep 1
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  before=$(popups_of "$class")
  xdotool key shift+F1
  sleep 0.5
  xdotool mousemove --window "$win" $toolbar_x $toolbar_y click 1
  sleep 1
  after=$(popups_of "$class")
  if [ "$after" -gt "$before" ]; then
    echo "ok: $name: What's This showed an explanation"
  else
    fail "$name: Shift+F1 and a click on the toolbar showed nothing"
  fi
  xdotool key Escape
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  unset 'pids[-1]'
}

# Fenmark: its windows are English; the manual follows the desktop's language.
mkdir -p "$work/fenmark"
name_pattern="Graphic force gauge softwere" class=Fenmark toolbar_x=40 toolbar_y=47
check fenmark-en "Fenmark user manual" "$work/fenmark" "$build/fenmark/Fenmark" LANG=en_US.UTF-8 LC_ALL=
check fenmark-zh_CN "Fenmark 用户手册" "$work/fenmark" "$build/fenmark/Fenmark" LANG=zh_CN.UTF-8 LC_ALL=

# Pondra: the language of its bundle.
mkdir -p "$work/pondra"
name_pattern="^Pondra" class=Pondra toolbar_x=12 toolbar_y=38
printf '[language]\nlanguage=en-us\n' >"$pondra_language"
check pondra-en "Pondra user manual" "$work/pondra" "$build/pondra/Pondra"
printf '[language]\nlanguage=cn\n' >"$pondra_language"
check pondra-zh_CN "Pondra 用户手册" "$work/pondra" "$build/pondra/Pondra"

# Quorvex: the language of its settings file.
name_pattern="Quorvex|COM1" class=Quorvex toolbar_x=12 toolbar_y=38
for pair in "English:en:Quorvex user manual" "Chinese(Simplified):zh_CN:Quorvex 用户手册"; do
  IFS=: read -r language suffix title <<<"$pair"
  mkdir -p "$work/quorvex-$suffix"
  printf '[Setting]\r\nLanguage=%s\r\n' "$language" >"$work/quorvex-$suffix/Quorvex.ini"
  check "quorvex-$suffix" "$title" "$work/quorvex-$suffix" "$build/quorvex/Quorvex"
done

echo "(tools came from: $tools; the programs ran with PATH=$work/empty-path)"
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all help checks passed"
