#!/usr/bin/env bash
# The build a user makes (preset default) asks for no GoogleTest and turns
# no warning into an error: configured where GoogleTest cannot be found, it
# says that the tests are left out and still builds the program.
set -uo pipefail
cmake=$1 source=$2
work=$(mktemp -d /tmp/mdxuserXXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$source" && "$cmake" --preset default -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }

. "$(dirname "$0")/expect.sh"
expect "configuring says the tests are left out" grep -q "the tests are left out" "$work/configure.log"
expect "warnings are not errors" grep -qx "MIRDAX_WERROR:BOOL=OFF" "$work/build/CMakeCache.txt"
targets=$("$cmake" --build "$work/build" --target help 2>&1)
expect "the program is a target" grep -qx '\.\.\. mirdax' <<<"$targets"
expect "no test is a target" test -z "$(grep _tests <<<"$targets")"
expect "no test is registered" test ! -f "$work/build/CTestTestfile.cmake"
exit $fail
