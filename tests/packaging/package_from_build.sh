# Sourced by the packaging tests: make_package CPACK BUILD OUT makes the
# Debian package of the build BUILD with cpack into the folder OUT and sets
# `deb` to its path; when cpack fails or makes no single .deb, it shows
# cpack's output and ends the test as failed.
make_package() {
  local cpack=$1 build=$2 out=$3
  mkdir -p "$out"
  if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
  fi
  local debs=("$out"/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "no single .deb made"
    cat "$out/cpack.log"
    exit 1
  fi
  deb=${debs[0]}
  echo "made $(basename "$deb")"
}
