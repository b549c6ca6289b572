#!/bin/sh
# Runs the Godot particle peer under its own Xvfb on Mesa's llvmpipe, every frame advancing by
# 1/60 s (--fixed-fps 60), and prints "godot_particles_ms=<ms> godot_frame_ms=<ms> ... renderer=<name>"
# (see Main.gd for what each time covers).
# Usage: run-godot-peer.sh [NODES [AMOUNT [WARMUP [FRAMES [MODE [WIDTHxHEIGHT]]]]]]
# MODE "simulate" (the default) or "draw" (one node of AMOUNT depth-sorted billboards); the window
# is 640x360 unless given.
# The project is copied to a scratch folder (Godot writes its cache beside it), and Godot's user
# data go there too. Exit status 2: godot3 or xvfb-run is not installed.
set -eu
nodes=${1:-100}
amount=${2:-1000}
warmup=${3:-150}
frames=${4:-600}
mode=${5:-simulate}
size=${6:-640x360}
here=$(cd "$(dirname "$0")" && pwd)
godot=${GODOT3:-godot3}
command -v "$godot" >/dev/null 2>&1 || { echo "godot3 is not installed" >&2; exit 2; }
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavra-godot-particles-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/project" "$scratch/home"
cp "$here/project.godot" "$here/Main.tscn" "$here/Main.gd" "$here/Mark.gd" "$scratch/project/"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home" \
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
  xvfb-run -a -s "-screen 0 ${size}x24" \
  "$godot" --path "$scratch/project" --video-driver GLES3 --resolution "$size" --fixed-fps 60 \
  "--nodes=$nodes" "--amount=$amount" "--warmup=$warmup" "--frames=$frames" "--mode=$mode" </dev/null >"$scratch/out.txt" 2>&1 || true
if grep -q '^godot_particles_ms=' "$scratch/out.txt"; then
  grep '^godot_particles_ms=' "$scratch/out.txt"
else
  cat "$scratch/out.txt" >&2
  exit 1
fi
