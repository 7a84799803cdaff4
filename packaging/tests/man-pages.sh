#!/usr/bin/env bash
# man-pages.sh BUILD_DIR SOURCE_DIR
#
# The hand-written man pages keep up with the tools: every option gaugesim and balancesim list in their
# --help, and every jettool command in its usage text, appears in the tool's man page.
set -euo pipefail
build=$1
man=$2/packaging/man
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

page_text() { sed 's/\\-/-/g; s/\\f[BIRP]//g' "$man/$1.1"; }

for tool in sim/gaugesim sim/balancesim; do
  name=${tool##*/}
  [ -x "$build/$tool" ] || continue
  text=$(page_text "$name")
  options=$({ "$build/$tool" --help 2>&1 || true; } | grep -o -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "$name --help lists no options"
  for option in $options; do
    grep -q -- "$option\b" <<< "$text" || fail "$name.1 does not describe $option"
  done
done

if [ -x "$build/jet/jettool" ]; then
  text=$(page_text jettool)
  commands=$({ "$build/jet/jettool" 2>&1 || true; } | sed -n 's/^\(usage:\)\? *jettool \([a-z-]*\).*/\2/p' | sort -u)
  [ -n "$commands" ] || fail "jettool prints no usage"
  for command in $commands; do
    grep -q "^\.B.* $command\b\|^\.BI $command\b\|^\.B jettool $command" <<< "$text" || fail "jettool.1 does not describe '$command'"
  done
  grep -q JET_PASSWORD <<< "$text" || fail "jettool.1 does not name JET_PASSWORD"
fi

[ "$failures" -eq 0 ] || exit 1
echo "man pages describe every option and command"
