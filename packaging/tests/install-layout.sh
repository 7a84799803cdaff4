#!/usr/bin/env bash
# install-layout.sh BUILD_DIR "Fenmark;Pondra;Quorvex" PRIVATE_LIBDIR
#
# Installs the build into a DESTDIR (prefix /usr) and checks what an installation must hold:
#  - the files of each program where the menu, the icon theme, man and udev look for them;
#  - programs that find the suite's own libraries from there (RUNPATH relative to the program);
#  - desktop entries and AppStream data that their validators accept;
#  - the MIME types: xdg-mime names our types for a test library and a series file (also one without
#    its extension, by the series signature) and our programs as their default applications, with
#    private XDG folders so nothing of this machine's own setup is touched;
#  - each program starting from the installed path with a fresh HOME, showing its main window, and
#    writing nothing into the installation (file lists before and after).
set -euo pipefail
. "$(dirname "$0")/program-start.sh"

build=$(cd "$1" && pwd)
IFS=';' read -r -a programs <<< "$2"
libdir=$3 # the suite's private libraries, under the prefix
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-install-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
has() { for p in "${programs[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

dest=$work/root
usr=$dest/usr
DESTDIR=$dest cmake --install "$build" --prefix /usr > "$work/install.log"

# --- layout -------------------------------------------------------------------------------------------
expected=(share/doc/instrument-suite/copyright share/doc/instrument-suite/changelog.Debian.gz)
for p in "${programs[@]}"; do
  id=org.instrumentsuite.$p
  # The user manual in both languages, with its pictures, where Help finds it.
  manual=share/doc/instrument-suite/manual/${p,,}
  expected+=("$manual.md" "$manual.zh_CN.md")
  for page in "$usr/$manual".md "$usr/$manual".zh_CN.md; do
    [ -f "$page" ] || continue
    while read -r name; do expected+=("share/doc/instrument-suite/manual/$name"); done \
      < <(grep -o '](images/[^)]*)' "$page" | sed 's/^](//; s/)$//')
  done
  expected+=("bin/$p" "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg" "share/man/man1/$p.1.gz")
  for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
done
if has Fenmark; then
  expected+=("$libdir/libEasyUSB23xx.so" lib/udev/rules.d/70-instrument-suite-gauge.rules
    bin/jettool bin/gaugesim share/man/man1/jettool.1.gz share/man/man1/gaugesim.1.gz
    share/mime/packages/instrument-suite.xml share/icons/hicolor/scalable/mimetypes/application-x-rmdfile.svg
    share/icons/hicolor/48x48/mimetypes/application-x-rmdfile.png)
fi
if has Pondra; then
  expected+=("$libdir/libfilter.so" share/pondra/english.dll share/pondra/chinese.dll bin/balancesim
    share/man/man1/balancesim.1.gz share/icons/hicolor/48x48/mimetypes/application-x-pondra-series.png)
fi
if has Quorvex; then
  expected+=(libexec/quorvex/tevo share/quorvex/Language/English.ini
    share/quorvex/Language/Chinese_Simplified.ini share/quorvex/Language/Chinese_Traditional.ini)
fi
for f in "${expected[@]}"; do [ -f "$usr/$f" ] || fail "not installed: /usr/$f"; done
for f in "$usr"/bin/* "$usr"/libexec/*/*; do [ -x "$f" ] || fail "not executable: ${f#"$dest"}"; done
# Nothing but the GNU folders under the prefix, and no man page left uncompressed.
for top in "$usr"/*; do
  case ${top##*/} in bin | lib | libexec | share) ;; *) fail "unexpected folder ${top#"$dest"}" ;; esac
done
if find "$usr/share/man" -type f ! -name '*.gz' | grep -q .; then fail "uncompressed man pages"; fi
for page in "$usr"/share/man/man1/*.1.gz; do
  if ! zcat "$page" | grep -q '^\.SH NAME'; then fail "man page without a NAME section: ${page##*/}"; fi
done

# --- the suite's own libraries are found from the installed programs -----------------------------------
for exe in "$usr"/bin/*; do
  if ldd "$exe" | grep -q 'not found'; then fail "${exe##*/} misses libraries: $(ldd "$exe" | grep 'not found')"; fi
  if readelf -d "$exe" | grep -E 'R(UN)?PATH' | grep -q "$build"; then fail "${exe##*/} keeps the build folder in its RUNPATH"; fi
done
for p in Fenmark Pondra; do
  has $p || continue
  lib=$([ $p = Fenmark ] && echo libEasyUSB23xx.so || echo libfilter.so)
  resolved=$(ldd "$usr/bin/$p" | awk -v l="$lib" '$1 == l { print $3 }')
  [ "$(realpath -m "$resolved")" = "$usr/$libdir/$lib" ] ||
    fail "$p takes $lib from '$resolved', not from the installation"
done

# --- validators ---------------------------------------------------------------------------------------
for f in "$usr"/share/applications/*.desktop; do
  desktop-file-validate "$f" || fail "desktop-file-validate ${f##*/}"
done
for f in "$usr"/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli ${f##*/}"; }
done

# --- MIME types and default applications --------------------------------------------------------------
if has Fenmark || has Pondra; then
  export XDG_DATA_HOME=$work/mime-home/.local/share XDG_CONFIG_HOME=$work/mime-home/.config
  export XDG_DATA_DIRS=$usr/share:/usr/share XDG_CONFIG_DIRS=$work/etc-xdg
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"
  update-mime-database "$usr/share/mime"
  update-desktop-database "$usr/share/applications"
  samples=$work/samples
  mkdir -p "$samples"
  check_type() { # FILE TYPE
    local got
    got=$(xdg-mime query filetype "$1" 2>&1 | sed 's/;.*//')
    [ "$got" = "$2" ] || fail "xdg-mime query filetype ${1##*/}: '$got', expected $2"
  }
  check_default() { # TYPE DESKTOP-FILE
    local got
    got=$(xdg-mime query default "$1" 2>&1)
    [ "$got" = "$2" ] || fail "xdg-mime query default $1: '$got', expected $2"
  }
  if has Fenmark; then
    cp "$build/fenmark/resources/SRC1.rmd" "$samples/tests.rmd"
    check_type "$samples/tests.rmd" application/x-rmdfile
    check_default application/x-rmdfile org.instrumentsuite.Fenmark.desktop
  fi
  if has Pondra; then
    # The start of a series file: its signature, a device name, and nothing more.
    printf '\x08VOSKBC31\x05NV-ZE\x00\x00\x00\x00' > "$samples/weights.vbc"
    cp "$samples/weights.vbc" "$samples/weights-without-extension"
    check_type "$samples/weights.vbc" application/x-pondra-series
    check_type "$samples/weights-without-extension" application/x-pondra-series
    check_default application/x-pondra-series org.instrumentsuite.Pondra.desktop
  fi
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DATA_DIRS XDG_CONFIG_DIRS
fi

# --- each program starts from the installation and writes only into the user's folders ----------------
ensure_display
# Pondra starts in Chinese from a language.ini in the user's data folder: the installed program reads its
# setting from there and the Chinese bundle from share/pondra.
declare -A titles=([Fenmark]='Graphic force gauge softwere' [Pondra]='Pondra - 序列1' [Quorvex]='Quorvex - COM1')
listing() { find "$dest" -printf '%p %s %m %T@\n' | sort; }
listing > "$work/before"
for p in "${programs[@]}"; do
  home=$work/home-$p
  mkdir -p "$home" "$work/run-$p"
  chmod 700 "$work/run-$p"
  if [ "$p" = Pondra ]; then
    mkdir -p "$home/.local/share/Pondra"
    printf '[language]\nlanguage=cn\n' > "$home/.local/share/Pondra/language.ini"
  fi
  # Fenmark is opened the way a file manager opens a test library: xdg-open finds it through the MIME
  # type, its default application and the menu entry's Exec line, with the installation first in PATH.
  launch=("$usr/bin/$p")
  [ "$p" = Fenmark ] && launch=(xdg-open "$samples/tests.rmd")
  (cd "$home" && exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
    HOME="$home" XDG_RUNTIME_DIR="$work/run-$p" XDG_DATA_DIRS="$usr/share:/usr/share" PATH="$usr/bin:$PATH" \
    COMPORTS_DIR="$home/comports" EASYUSB23XX="sim:$work/no-gauge.sock" QT_QPA_PLATFORM=xcb \
    "${launch[@]}" > "$work/$p.log" 2>&1) &
  pid=$!
  pids+=($pid)
  wait_for_window "${titles[$p]}" "$pid" 60 # a minute: the shared machine may be slow
  if [ -z "$shown" ]; then
    cat "$work/$p.log"
    fail "$p showed no window titled '${titles[$p]}'"
  elif [ -z "$winpid" ] || [ "$(readlink "/proc/$winpid/exe")" != "$usr/bin/$p" ]; then
    fail "the window '$shown' is not the installed $p's (process ${winpid:-unknown})"
  fi
  if [ "$p" = Fenmark ] && [ -n "$winpid" ]; then
    opened=$(tr '\0' '\n' < "/proc/$winpid/cmdline" | sed -n 2p)
    [ "$opened" = "$samples/tests.rmd" ] || fail "xdg-open started Fenmark with '$opened', not the test library"
  fi
  sleep 1
  [ -z "$winpid" ] || kill "$winpid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$p started from ${usr#"$dest"}/bin: window '$shown'"
done
listing > "$work/after"
diff "$work/before" "$work/after" > "$work/changes" || fail "the programs changed the installation: $(cat "$work/changes")"
# The first start made Fenmark's empty test library in the user's data folder.
if has Fenmark; then
  [ -s "$work/home-Fenmark/.local/share/Fenmark/data.rmd" ] || fail "Fenmark wrote no data.rmd into ~/.local/share/Fenmark"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installation checked: ${#expected[@]} files, ${programs[*]} started"
