#!/usr/bin/env bash
# Remakes the README pictures (docs/screenshots/*.png) under a virtual X server of its own.
# Every picture runs the window in fixed steps from a known seed and profile, with its input
# given on the command line (--hold, --press, --after-kill), so a run makes the same picture.
# Build first (./scripts/test.sh); SHOTS_DIR=DIR writes the pictures there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
game=./build/carcombat
out=${SHOTS_DIR:-docs/screenshots}
if [ ! -x "$game" ]; then
  echo "screenshots: no $game; build first (./scripts/test.sh)" >&2
  exit 1
fi
mkdir -p "$out"
work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "screenshots: Xvfb did not start" >&2
  exit 1
fi
display=":$(head -n1 "$work/display")"

# The profile the headless player leaves: privacy accepted, today's prize claimed, levels and
# modes unlocked, coins to spend. Each picture starts from a copy of it.
"$game" --autoplay --data-dir "$work/played" >"$work/autoplay.log" 2>&1 || {
  cat "$work/autoplay.log" >&2
  exit 1
}

shot() {
  local name=$1
  shift
  local dir="$work/$name"
  mkdir -p "$dir"
  cp "$work/played"/profile.db* "$dir"/
  if DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" --data-dir "$dir" \
    --screenshot "$out/$name.png" "$@" >"$work/$name.log" 2>&1; then
    echo "screenshots: $out/$name.png"
  else
    echo "screenshots: $name failed:" >&2
    tail -n 5 "$work/$name.log" >&2
    return 1
  fi
}

# The player's car turns round to face the enemy cars coming from behind; for the fight and the
# wreck it then brakes to a stop, so they close in on it in view.
turn=(--scene GamePlay --seed 1 --hold W@0-2.5 --hold A@0-2.5)
turn_and_stop=("${turn[@]}" --hold S@2.5-3.3)

pids=()
shot main-menu --seconds 4 & pids+=($!)
shot vehicle-selection --press Play@4 --press ArcadeMode@5 --seconds 10 & pids+=($!)
shot hud --scene GamePlay --seconds 3 & pids+=($!)
shot fight "${turn_and_stop[@]}" --seconds 8 & pids+=($!)
shot explosion "${turn[@]}" --hold Fire1 --after-kill 0.3 & pids+=($!)
shot kill "${turn_and_stop[@]}" --hold Fire1 --after-kill 2 & pids+=($!)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
