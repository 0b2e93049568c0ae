#!/usr/bin/env bash
# Start-up failures of the real program: each gives one error box (on standard error
# without a display), prints no URL, exits with status 1 and leaves the store alone.
#
#   startup-failures.sh PROGRAM VESTREL-REG
set -uo pipefail
program=$(realpath "$1")
vestrel_reg=$(realpath "$2")
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export VESTREL_REGISTRY=$temp/registry.db XDG_DOCUMENTS_DIR=$temp VESTREL_UI=browser
failures=0
title="Vestrel Derivate Application - Product name not set yet Error:"

# A fresh copy of the program folder; the test then breaks one thing in it.
fresh() {
  rm -rf "$temp/app"
  mkdir -p "$temp/app"
  cp "$program" "$temp/app/tarvel"
  cp -r "$(dirname "$program")/system" "$temp/app/system"
}

# expect NAME EXPECTED-SECOND-LINE-PREFIX ARGS...
expect() {
  local name=$1 message=$2
  shift 2
  timeout 20 "$temp/app/tarvel" "$@" >"$temp/out" 2>"$temp/err" </dev/null
  local status=$?
  local ok=1
  [ "$status" -eq 1 ] || ok=0
  [ ! -s "$temp/out" ] || ok=0
  [ "$(head -n 1 "$temp/err")" = "$title" ] || ok=0
  [ "$(grep -c ' Error:$' "$temp/err")" -eq 1 ] || ok=0
  case "$(sed -n 2p "$temp/err")" in "$message"*) ;; *) ok=0 ;; esac
  if [ "$ok" -eq 1 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name (status $status)"
    echo "--- stdout"; cat "$temp/out"; echo "--- stderr"; cat "$temp/err"
    failures=$((failures + 1))
  fi
}

fresh
rm "$temp/app/system/publickey.dat"
expect "a missing publickey.dat" "An exception occured: "
grep -q 'publickey.dat' "$temp/err" || { echo "FAIL the message names publickey.dat"; failures=$((failures + 1)); }

fresh
# A well-formed container that the signature does not belong to.
cp "$temp/app/system/permanent-definitions.xml.ves" "$temp/app/system/definitions.xml.ves"
expect "definitions that do not verify" "An exception occured: "
if "$vestrel_reg" query 'HKCU\Software\dravix.example' >/dev/null 2>&1; then
  echo "FAIL the vendor key was created although the definitions failed"
  failures=$((failures + 1))
else
  echo "ok   no vendor key after failed definitions"
fi

fresh
printf '<vestrel-definition><derivate-product-info>' >"$temp/app/system/definitions.xml"
expect "plain definitions that do not parse" "An exception occured when reading or parsing the XML file: " debug

fresh
expect "an odd number of double quotes" "An exception occured: Unmatched \" found when parsing command line: " 'de"bug'

fresh
cd /
"$temp/app/tarvel" >"$temp/out" 2>"$temp/err" </dev/null &
pid=$!
for _ in $(seq 100); do [ -s "$temp/out" ] && break; sleep 0.1; done
kill -INT "$pid"
wait "$pid"
status=$?
if [ "$status" -eq 0 ] && grep -Eq '^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/$' "$temp/out" && [ ! -s "$temp/err" ] &&
   "$vestrel_reg" query 'HKCU\Software\dravix.example' >/dev/null 2>&1; then
  echo "ok   started from another folder it finds its system folder, prints its URL and ends on Ctrl+C"
else
  echo "FAIL a normal start from another folder (status $status)"
  cat "$temp/out" "$temp/err"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo PASSED || echo "$failures check(s) failed"
exit $((failures != 0))
