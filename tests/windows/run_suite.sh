#!/usr/bin/env bash
# Runs one cross-built test suite under Wine: run_suite.sh WINE64 WINESERVER
# PREFIX BUILD SUITE [GTEST_FILTER]. The suites find Qt and the other DLLs in
# the deployed program folder (BUILD/Dorvanex); the prefix is made on first
# use, once, whatever number of suites start together.
set -euo pipefail
wine64=$1 wineserver=$2 prefix=$3 build=$4 suite=$5 filter=${6:-*}
export WINEPREFIX=$prefix HOME=$prefix-home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    "$wine64" wineboot --init >/dev/null 2>&1 || true
    "$wineserver" -w
  fi
) 9>"$prefix.lock"
export WINEPATH="Z:${build//\//\\}\\Dorvanex"
cd "$build"
# A crash under Wine can still end with 0: the suite passes only when
# GoogleTest says so at its end.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
set +e
"$wine64" "$build/$suite.exe" --gtest_filter="$filter" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
set -e
[ "$rc" = 0 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]\|Unhandled exception' "$out"
