#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a virtual display
# started for the command when DISPLAY is unset.
set -uo pipefail
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi
n=90
while [[ -e /tmp/.X${n}-lock || -e /tmp/.X11-unix/X${n} ]]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 +extension GLX -nolisten tcp >/tmp/xvfb-$n.log 2>&1 &
xpid=$!
for _ in $(seq 1 100); do
  [[ -e /tmp/.X11-unix/X${n} ]] && break
  sleep 0.05
done
export DISPLAY=":$n"
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
