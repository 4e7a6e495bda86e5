#!/usr/bin/env bash
# Stops the throwaway PostgreSQL servers that a test or benchmark process
# left running because it died before it could stop them, and removes their
# folders. Each running server leaves a file in the registry folder (the
# first argument) that names its folder.
set -euo pipefail
registry=${1:?usage: pg_cleanup.sh REGISTRY_FOLDER}
[ -d "$registry" ] || exit 0

pg_ctl=$(ls /usr/lib/postgresql/*/bin/pg_ctl 2>/dev/null | sort -V | tail -n 1 || true)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u nobody --)
fi

for entry in "$registry"/*; do
  [ -f "$entry" ] || continue
  folder=$(head -n 1 "$entry")
  case "$folder" in
    */kestivo-pg-*) ;;
    *) rm -f "$entry"; continue ;; # not a folder this harness made
  esac
  if [ -n "$pg_ctl" ] && [ -f "$folder/data/postmaster.pid" ]; then
    echo "stopping a server left running in $folder"
    "${as_owner[@]}" "$pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf -- "$folder"
  rm -f -- "$entry"
done
