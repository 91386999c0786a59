#!/usr/bin/env bash
# Runs a test command with HOME pointed at an empty folder of its own and
# no XDG base folders set, as a user's session would look to the program,
# and fails when the command fails or when the program's cache folder
# appeared there: tests must run off the settings their registration gives
# them, never fill or read the user's own shader cache.
#
#   home_untouched.sh COMMAND [ARGS...]
set -uo pipefail

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME HOME="$home" "$@"
status=$?

if [ -e "$home/.cache/shading-demo" ]; then
  echo "home_untouched: the test wrote the user's cache:" >&2
  find "$home/.cache/shading-demo" >&2
  exit 1
fi
exit $status
