# Sourced by scripts/test.sh and scripts/check.sh. `step NAME COMMAND...` runs the command and
# prints how long it took and when, counted from `started` (set by the script at its start).
# The step's status is its command's, also where a caller goes on after a failure
# (`step ... || status=$?`). There errexit is off inside the command, so a function run as a step
# chains its commands with && to fail at the first failure.
step() {
  local name=$1 from=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "$(basename "$0"): $name took $((SECONDS - from)) s (at $((SECONDS - started)) s)"
  return "$status"
}
