#!/usr/bin/env bash
# Runs a command on a real X server: a private Xvfb on the first free display (Xvfb picks it
# with -displayfd), with Qt on the xcb platform. The server goes when the command ends.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed (scripts/setup installs it)" >&2
  exit 1
fi

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT

for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
"$@"
