#!/usr/bin/env bash
# The one starter of the virtual X display (Xvfb: 1280x1024x24, GLX, Mesa's
# llvmpipe with multisample formats of 4 samples only).
#   own-display.sh CMD...             CMD under a private display of its own,
#                                     whatever DISPLAY says: tests that open
#                                     windows, move the keyboard focus or type
#                                     keys then never see each other's windows
#   own-display.sh --if-unset CMD...  CMD on the current display when DISPLAY
#                                     is set, else on a display started for it
#                                     (the test command's whole run)
# The display ends with CMD, whose exit status is returned; 125 when Xvfb
# does not start.
set -uo pipefail
private=1
if [[ "${1:-}" == --if-unset ]]; then
  shift
  private=0
  if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
  fi
fi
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
if ((private)); then
  unset WAYLAND_DISPLAY
fi
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
