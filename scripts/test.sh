#!/usr/bin/env bash
# Runs every test of one build folder under a display: test.sh DIR [ctest options...]
set -euo pipefail
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "$root/$dir"
exec "$root/scripts/own-display.sh" --if-unset ctest --output-on-failure -j "$(nproc)" "$@"
