# A pool of background jobs, as many at a time as there are cores (sourced
# by the scripts that run long checks side by side).
#   pool_add NAME COMMAND...   start COMMAND once a core is free
#   pool_finish                wait for all; the names of the failed ones
#                              are in pool_failed
# shellcheck shell=bash
declare -A pool_names=()
pool_failed=()
pool_limit=$(nproc)

pool_reap() {
  local pid= status=0
  wait -n -p pid || status=$?
  [ -n "$pid" ] || return 0
  [ "$status" -eq 0 ] || pool_failed+=("${pool_names[$pid]}")
  unset "pool_names[$pid]"
}

pool_add() {
  while [ ${#pool_names[@]} -ge "$pool_limit" ]; do
    pool_reap
  done
  "${@:2}" &
  pool_names[$!]=$1
}

pool_finish() {
  while [ ${#pool_names[@]} -gt 0 ]; do
    pool_reap
  done
}
