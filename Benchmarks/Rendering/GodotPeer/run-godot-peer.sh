#!/bin/sh
# Runs the Godot peer scene under its own Xvfb on Mesa's llvmpipe and prints Godot's average frame
# time as "godot_frame_ms=<ms> ...", then Godot's own peak resident size as "godot_peak_rss_kib=<KiB>"
# (its process' ru_maxrss, taken by a python3 parent that waits for it; Xvfb is not counted).
# Usage: run-godot-peer.sh CUBES SHADOWS(0|1) [WARMUP [FRAMES [POINT(0|1)]]]
# The project is copied to a scratch folder (Godot writes its cache beside it), and Godot's user
# data go there too.
set -eu
cubes=${1:?cubes}
shadows=${2:?shadows}
warmup=${3:-30}
frames=${4:-100}
point=${5:-0}
here=$(cd "$(dirname "$0")" && pwd)
godot=${GODOT3:-godot3}
command -v "$godot" >/dev/null 2>&1 || { echo "godot3 is not installed" >&2; exit 2; }
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed" >&2; exit 2; }
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavra-godot-peer-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/project" "$scratch/home"
cp "$here/project.godot" "$here/Main.tscn" "$here/Main.gd" "$scratch/project/"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home" \
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
  xvfb-run -a -s "-screen 0 1280x720x24" \
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:])
print("godot_peak_rss_kib=%d" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, flush=True)' \
  "$godot" --path "$scratch/project" --video-driver GLES3 --resolution 1280x720 \
  "--cubes=$cubes" "--shadows=$shadows" "--point=$point" "--warmup=$warmup" "--frames=$frames" </dev/null >"$scratch/out.txt" 2>&1 || true
if grep -q '^godot_frame_ms=' "$scratch/out.txt"; then
  grep '^godot_frame_ms=\|^godot_peak_rss_kib=' "$scratch/out.txt"
else
  cat "$scratch/out.txt" >&2
  exit 1
fi
