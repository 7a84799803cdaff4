#!/usr/bin/env bash
# chroot-install.sh BUILD_DIR [ROOT]
#
# Installs the Debian package into a bare Debian 12 (minbase, nothing else) with `apt install ./….deb`,
# then starts each program from /usr/bin inside that root, with a fresh HOME, on an X display of the host
# (its socket is bound into the root), waits for its main window and checks that nothing under /usr
# changed. Without ROOT a new root is made with mmdebstrap (network, a few minutes); a given ROOT is
# used as it is and gets the package installed. Needs root; exits 77 (skipped) when it cannot run.
# Screenshots of the windows go to BUILD_DIR/packaging/chroot-PROGRAM.png.
set -euo pipefail
. "$(dirname "$0")/program-start.sh"

build=$(cd "$1" && pwd)
root=${2:-}
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: making and entering a root needs root"
  exit 77
fi
if [ -z "$root" ] && ! command -v mmdebstrap > /dev/null; then
  echo "skipped: mmdebstrap is not installed"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/suite-chroot-XXXXXX")
mounts=()
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The package of this build, made afresh.
cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/package/instrument-suite_*.deb)
deb=${debs[0]}

if [ -z "$root" ]; then
  root=$work/root
  echo "making a bare Debian 12 in $root"
  mmdebstrap --variant=minbase --mode=root bookworm "$root" http://deb.debian.org/debian > "$work/mmdebstrap.log" 2>&1 ||
    { tail -20 "$work/mmdebstrap.log"; exit 1; }
fi

bind() { # SOURCE TARGET-IN-ROOT [mount options]
  mkdir -p "$root$2"
  mount "${@:3}" "$1" "$root$2"
  mounts+=("$root$2")
}
bind proc /proc -t proc
bind /dev /dev --bind
bind /dev/pts /dev/pts --bind
bind /sys /sys --bind -o ro
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/tmp/"
echo "apt install ./${deb##*/}"
in_root apt-get update -qq
if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./tmp/${deb##*/}" \
  > "$work/apt.log" 2>&1 < /dev/null; then
  cat "$work/apt.log"
  exit 1
fi
grep -E '^(Setting up|[0-9]+ upgraded)' "$work/apt.log" | tail -3
in_root dpkg-query -W -f='${Status}\n' instrument-suite | grep -q 'install ok installed' || fail "package not installed"

# Everything the programs and Qt's X11 plugin load is there.
for exe in /usr/bin/Fenmark /usr/bin/Pondra /usr/bin/Quorvex /usr/bin/jettool /usr/bin/gaugesim /usr/bin/balancesim \
  /usr/libexec/quorvex/tevo /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so; do
  if in_root ldd "$exe" | grep -q 'not found'; then fail "$exe misses: $(in_root ldd "$exe" | grep 'not found')"; fi
done

# An X display of the host, its socket bound into the root.
ensure_display
bind /tmp/.X11-unix /tmp/.X11-unix --bind

listing() { in_root find /usr -xdev -printf '%p %s %m %T@\n' | sort; }
listing > "$work/before"
declare -A titles=([Fenmark]='Graphic force gauge softwere' [Pondra]='Pondra - Series1' [Quorvex]='Quorvex - COM1')
for p in Fenmark Pondra Quorvex; do
  home=/home/fresh-$p
  mkdir -p "$root$home" "$root/run/user-$p"
  chmod 700 "$root/run/user-$p"
  chroot "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="/run/user-$p" \
    sh -c "cd '$home' && exec /usr/bin/$p" > "$work/$p.log" 2>&1 &
  pid=$!
  pids+=($pid)
  wait_for_window "${titles[$p]}" "$pid" 30
  if [ -n "$shown" ]; then
    sleep 1
    mkdir -p "$build/packaging"
    import -window root "$build/packaging/chroot-$p.png" 2> /dev/null || true
    echo "$p started from /usr/bin in the root: window '$shown'"
  else
    cat "$work/$p.log"
    fail "$p showed no window titled '${titles[$p]}'"
  fi
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  echo "  files it made: $(cd "$root$home" && find . -mindepth 1 | sort | tr '\n' ' ')"
done
listing > "$work/after"
diff "$work/before" "$work/after" > "$work/changes" || fail "the programs changed /usr: $(cat "$work/changes")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "apt install of ${deb##*/} in a bare Debian 12 and the start of each program checked; /usr unchanged"
