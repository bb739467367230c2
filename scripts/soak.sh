#!/usr/bin/env bash
# Soak run of the game (not run by CI): starts the built game under a private
# virtual display, plays random key presses of the game's keys for a while
# (600 s by default) and checks that it is still running and that its
# resident memory stopped growing. Prints one line of RSS per sample.
#   scripts/soak.sh [build-folder] [seconds]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-600}
if [[ "${SOAK_INNER:-}" != 1 ]]; then
  SOAK_INNER=1 exec "$here/own-display.sh" "$0" "$build" "$seconds"
fi

cd "$build/run" || { echo "soak: no $build/run" >&2; exit 2; }
../quillomir >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wid=""
for _ in $(seq 1 200); do
  wid=$(xdotool search --name '^\[ALPHA\] Quillomir' 2>/dev/null | head -1)
  [[ -n $wid ]] && break
  sleep 0.1
done
[[ -n $wid ]] || { echo "soak: no game window" >&2; exit 3; }
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null

rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null; }
keys=(Left Right Up Down a z KP_Insert Control_L Left Right Down a)
start=$(date +%s)
next_sample=$((start + 20))  # the slides and the fly-in come first
samples=()
while (( $(date +%s) - start < seconds )); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; rc=$?
    echo "soak: the game ended after $(( $(date +%s) - start )) s with status $rc" >&2
    exit 1
  fi
  n=$((RANDOM % 3 + 1))
  batch=()
  for _ in $(seq 1 $n); do batch+=("${keys[RANDOM % ${#keys[@]}]}"); done
  xdotool key --delay $((RANDOM % 60 + 10)) "${batch[@]}" 2>/dev/null
  sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
  now=$(date +%s)
  if (( now >= next_sample )); then
    r=$(rss)
    samples+=("$r")
    echo "t=$((now - start))s rss=${r}kB"
    next_sample=$((now + 30))
  fi
done

kill -0 "$pid" 2>/dev/null || { echo "soak: the game is gone" >&2; exit 1; }
count=${#samples[@]}
if (( count < 4 )); then echo "soak: ran $seconds s, too short to judge memory"; exit 0; fi
# Growth over the second half of the run against the first sample of it.
half=$((count / 2))
base=${samples[$half]}
last=${samples[$((count - 1))]}
limit=$((base + base / 20 + 2048))  # 5 % and 2 MB of slack
echo "soak: $seconds s of play, rss ${samples[0]} -> $base -> $last kB"
if (( last > limit )); then
  echo "soak: resident memory keeps growing ($base -> $last kB)" >&2
  exit 1
fi
echo "soak: passed"
