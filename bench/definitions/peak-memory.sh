#!/usr/bin/env bash
# Peak memory and CPU time of one normal-mode definitions load per process, beside
# xmllint's parse of the same XML. Usage: peak-memory.sh BUILD-DIR [ENTRIES...]
set -euo pipefail
build=${1:?usage: peak-memory.sh BUILD-DIR [ENTRIES...]}
shift
sizes=("${@:-10000 100000 200000}")
tool="$build/bench/definitions/definitions_load_once"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Maximum resident set size (KiB) and user + system seconds of a command, median of 5.
measure() {
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >/dev/null
    awk '{ printf "%d %.3f\n", $1, $2 + $3 }' "$work/time"
  done | sort -k2 -n | sed -n 3p
}

printf '%8s %9s | %12s %8s %8s | %12s %8s | %6s %6s\n' entries "XML MiB" "load MiB" "x XML" "CPU s" \
  "xmllint MiB" "CPU s" "mem x" "CPU x"
for entries in ${sizes[*]}; do
  "$tool" write "$work" "$entries"
  xml=$(stat -c %s "$work/definitions.xml")
  read -r load load_cpu < <(measure "$tool" load "$work")
  read -r lint lint_cpu < <(measure xmllint --noout "$work/definitions.xml")
  awk -v n="$entries" -v x="$xml" -v l="$load" -v lc="$load_cpu" -v m="$lint" -v mc="$lint_cpu" 'BEGIN {
    printf "%8d %9.1f | %12.1f %8.1f %8.3f | %12.1f %8.3f | %6.2f %6.2f\n",
      n, x / 1048576, l / 1024, l * 1024 / x, lc, m / 1024, mc, l / m, (mc > 0 ? lc / mc : 0) }'
done
