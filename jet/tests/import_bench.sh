#!/usr/bin/env bash
# Import speed and peak memory of `jettool import` against `sqlite3 .import` of the same CSV into a table
# with the same primary key, at each row count given (default 100000 and 1000000). The rows are test
# samples as Fenmark writes them: sid 1, 2, ... with 10000 samples each, cstm rising within a test.
# Runs alternate between the two programs (RUNS times each, default 3); the medians are printed as a
# Markdown table. Usage: jet/tests/import_bench.sh build/jet/jettool [ROWS ...]
set -euo pipefail
jettool=${1:?usage: import_bench.sh JETTOOL [ROWS ...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds and peak resident KiB of one command, reading stdin from $1.
measure() {
  local input=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" < "$input" > /dev/null 2> "$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  cat "$work/time"
}

echo "| rows | jettool import | peak memory | sqlite3 .import | peak memory | time ratio (jettool / sqlite3) |"
echo "|---:|---:|---:|---:|---:|---:|"
for n in "${counts[@]}"; do
  csv="$work/tcssj-$n.csv"
  awk -v n="$n" 'BEGIN {
    print "cstm,cssj,fz,sid"
    for (k = 0; k < n; ++k)
      printf "%.3f,%.2f,,%d\n", (k % 10000) * 0.001, (k % 2000) * 0.25 - 250, 1 + int(k / 10000)
  }' > "$csv"
  : > "$work/jet"
  : > "$work/sqlite"
  for _ in $(seq "$runs"); do
    rm -f "$work/t.rmd" "$work/t.rmd-journal" "$work/t.sqlite"
    "$jettool" create-fenmark-template "$work/t.rmd"
    measure "$csv" "$jettool" import "$work/t.rmd" tcssj >> "$work/jet"
    measure "$csv" sqlite3 "$work/t.sqlite" \
      "CREATE TABLE tcssj (cstm NUMERIC, cssj NUMERIC, fz NUMERIC, sid INTEGER, PRIMARY KEY (sid, cstm));" \
      ".import --csv --skip 1 /dev/stdin tcssj" >> "$work/sqlite"
  done
  "$jettool" check "$work/t.rmd" > /dev/null
  jet_s=$(cut -d' ' -f1 "$work/jet" | median)
  jet_kib=$(cut -d' ' -f2 "$work/jet" | median)
  sq_s=$(cut -d' ' -f1 "$work/sqlite" | median)
  sq_kib=$(cut -d' ' -f2 "$work/sqlite" | median)
  ratio=$(paste -d' ' "$work/jet" "$work/sqlite" | awk '{ print $1 / $3 }' | median)
  awk -v n="$n" -v js="$jet_s" -v jk="$jet_kib" -v ss="$sq_s" -v sk="$sq_kib" -v r="$ratio" \
    'BEGIN { printf "| %d | %.2f s | %.1f MiB | %.2f s | %.1f MiB | %.2f |\n", n, js, jk / 1024, ss, sk / 1024, r }'
done
