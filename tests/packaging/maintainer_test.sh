#!/usr/bin/env bash
# The maintainer that the package and its changelog name: DEBFULLNAME and
# DEBEMAIL when both are set (DEBEMAIL alone when it holds "Name <address>"),
# else MIRDAX_MAINTAINER. Each case is a configuration of the user's build,
# with the environment given; its package settings and changelog are read.
set -uo pipefail
cmake=$1 source=$2
work=$(mktemp -d /tmp/mdxmaintXXXXXX)
trap 'rm -rf "$work"' EXIT
build=$work/build
fallback="Build Farm <farm@build.invalid>"

. "$(dirname "$0")/expect.sh"
# maintainer_is EXPECTED ENV...: configures with only ENV of the Debian
# variables set and checks both places that name the maintainer.
maintainer_is() {
  local expected=$1
  shift
  if ! (cd "$source" && env -u DEBFULLNAME -u DEBEMAIL "$@" "$cmake" --preset default -B "$build" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "-DMIRDAX_MAINTAINER=$fallback") >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    fail=1
    return
  fi
  local field signature
  field=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  signature=$(sed -n 's/^ -- \(.*\)  [A-Z][a-z][a-z], .*$/\1/p' "$build/changelog")
  expect "with ${*:-no Debian variable}: Maintainer is $expected (was $field)" test "$field" = "$expected"
  expect "with ${*:-no Debian variable}: the changelog is signed by $expected (was $signature)" \
    test "$signature" = "$expected"
}

maintainer_is "Ada Lovelace <ada@example.org>" DEBFULLNAME="Ada Lovelace" DEBEMAIL=ada@example.org
maintainer_is "Ada Lovelace <ada@example.org>" "DEBEMAIL=Ada Lovelace <ada@example.org>"
maintainer_is "$fallback" DEBEMAIL=ada@example.org
maintainer_is "$fallback" DEBFULLNAME="Ada Lovelace"
maintainer_is "$fallback"
exit $fail
