#!/usr/bin/env bash
# The build a user makes (preset default) asks for no GoogleTest and turns
# no warning into an error: configured where GoogleTest cannot be found, it
# says that the tests are left out and still builds the program. Where
# GoogleTest is found, the tests stay out of `all`, which cpack and
# cmake --install build first, so packaging builds the program alone; the
# target mirdax_tests builds them. The documents that cmake --install puts
# in are made when the build is configured.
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
# mirdax_tests is there all the same, with nothing to build, for the preset.
expect "no test is a target" test -z "$(grep _tests <<<"$targets" | grep -vx '\.\.\. mirdax_tests')"
expect "no test is registered" test ! -f "$work/build/CTestTestfile.cmake"
# cmake --install after a build of the program alone (the README's set-up)
# finds every document it puts in: configuring makes them.
for doc in mirdax.1 mirdax.1.gz changelog.gz copyright; do
  expect "configuring makes $doc" test -s "$work/build/$doc"
done

(cd "$source" && "$cmake" --preset default -B "$work/found") >"$work/found.log" 2>&1 ||
  { cat "$work/found.log"; exit 1; }
if grep -q "the tests are left out" "$work/found.log"; then
  echo "GoogleTest is not installed: the build with the tests found is not checked here"
else
  # A dry run (make -n and ninja -n alike) lists what a build would make.
  planned_all=$("$cmake" --build "$work/found" --target all -- -n 2>&1)
  expect "all builds the program" grep -q 'CMakeFiles/mirdax\.dir/' <<<"$planned_all"
  expect "all builds no test" test -z "$(grep -E 'tests/CMakeFiles/[a-z_]+\.dir/' <<<"$planned_all")"
  planned_tests=$("$cmake" --build "$work/found" --target mirdax_tests -- -n 2>&1)
  # (A dry run of make stops short of the programs whose libraries are not
  # built yet, so one test program in the plan is all it can show.)
  expect "mirdax_tests builds the tests" \
    test -n "$(grep -E 'tests/CMakeFiles/[a-z_]+\.dir/' <<<"$planned_tests" | grep -v '/mirdax_tests\.dir/')"
fi
exit $fail
