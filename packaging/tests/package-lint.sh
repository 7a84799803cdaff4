#!/usr/bin/env bash
# package-lint.sh BUILD_DIR
#
# Makes the Debian package with cpack and checks it: its dependencies (found by dpkg-shlibdeps, plus
# Qt's X11 and Wayland platform plugins), its contents, stripped binaries, no maintainer scripts, and lintian, whose
# errors fail the check; its warnings and notes are printed. The package is left in BUILD_DIR/packaging.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: ${deb##*/}"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6printsupport6 libqt6uitools6 libusb-1.0-0 libxcb1 \
  libqcustomplot2.1-qt6 qt6-qpa-plugins qt6-wayland libwayland-client0; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed"
done
[ "$(dpkg-deb -f "$deb" Package)" = instrument-suite ] || fail "package name"

dpkg-deb -c "$deb" > "$work/contents"
for path in usr/bin/Fenmark usr/bin/Pondra usr/bin/Quorvex usr/bin/jettool usr/bin/gaugesim usr/bin/balancesim \
  usr/libexec/quorvex/tevo usr/lib/udev/rules.d/70-instrument-suite-gauge.rules \
  usr/share/applications/org.instrumentsuite.Fenmark.desktop usr/share/mime/packages/instrument-suite.xml \
  usr/share/man/man1/jettool.1.gz usr/share/doc/instrument-suite/copyright; do
  grep -q " \./$path\$" "$work/contents" || fail "package lacks /$path"
done
grep -q ' \./usr/lib/.*/instrument-suite/libEasyUSB23xx.so$' "$work/contents" || fail "package lacks libEasyUSB23xx.so"
if awk '{ print $2 }' "$work/contents" | grep -qv '^root/root$'; then fail "files not owned by root"; fi
if grep -q ' \./usr/local' "$work/contents"; then fail "files under /usr/local"; fi

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "unexpected maintainer script $script: $(cat "$work/control/$script")"
done
while IFS= read -r -d '' f; do
  if file -b "$f" | grep -q '^ELF' && ! file -b "$f" | grep -q ', stripped'; then fail "not stripped: ${f#"$work/root"}"; fi
done < <(find "$work/root" -type f -print0)

# lintian exits non-zero on errors only.
if ! lintian --tag-display-limit 0 --display-info "$deb" > "$work/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
grep -v 'running with root privileges' "$work/lintian.log" || true

mkdir -p "$build/packaging"
cp "$deb" "$build/packaging/"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checked: $build/packaging/${deb##*/}"
