# Sourced by the packaging tests: expect WHAT COMMAND... runs the command as
# a check, says "ok" or "FAILED" with WHAT, and a failure sets `fail`, the
# script's exit status, to 1.
fail=0
expect() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}
