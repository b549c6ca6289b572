#!/bin/sh
# Runs the Godot animation peer headless (Godot's server build) and prints its mean frame time as
# "godot_frame_ms=<ms> nodes=<n> frames=<n>". Usage: run-godot-peer.sh NODES FRAMES [SCENE [ARGS...]]
# SCENE: the scene to run instead of the project's main scene (TreePeer.tscn: AnimationTrees).
# The project is copied to a scratch folder (Godot writes its cache beside it), and Godot's user
# data go there too. Further arguments go to the scene's script as they are (--bare=1 for
# SkeletonPeer.tscn). Exit status 2: Godot's server build is not installed.
set -eu
nodes=${1:?nodes}
frames=${2:?frames}
scene=${3:-}
shift 2
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
godot=${GODOT3_SERVER:-godot3-server}
command -v "$godot" >/dev/null 2>&1 || { echo "godot3-server is not installed" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavra-godot-animation-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/project" "$scratch/home"
cp "$here/project.godot" "$here"/*.tscn "$here"/*.gd "$scratch/project/"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home" \
  "$godot" --path "$scratch/project" --fixed-fps 60 ${scene:+"res://$scene"} \
  "--nodes=$nodes" "--frames=$frames" "$@" </dev/null >"$scratch/out.txt" 2>&1 || true
if grep -q '^godot_frame_ms=' "$scratch/out.txt"; then
  grep '^godot_frame_ms=' "$scratch/out.txt"
else
  cat "$scratch/out.txt" >&2
  exit 1
fi
