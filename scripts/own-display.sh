#!/usr/bin/env bash
# Runs a command under a private virtual X display of its own, whatever
# DISPLAY says: tests that open windows, move the keyboard focus or type keys
# then never see each other's windows, and every one gets the same GL (Mesa's
# llvmpipe, multisample formats with 4 samples only).
set -uo pipefail
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xpid=$!
n=""
for _ in $(seq 1 400); do
  n=$(tr -dc '0-9' <"$numfile")
  [[ -n $n ]] && break
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.025
done
rm -f "$numfile"
if [[ -z $n ]]; then
  echo "own-display: Xvfb did not start" >&2
  kill "$xpid" 2>/dev/null
  exit 125
fi
export DISPLAY=":$n"
unset WAYLAND_DISPLAY
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
