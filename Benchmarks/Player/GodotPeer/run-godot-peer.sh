#!/bin/sh
# Runs the Godot level-load peer headless (Godot's server build) and prints
# "godot_level_load_ms=<ms> nodes=<n> children=<n>". Usage: run-godot-peer.sh FOLDER [FORMAT]
# FOLDER: a scratch folder kept between runs: the first run copies the project there and writes the
# large scene (Large.scn, binary; FORMAT tscn writes and loads Large.tscn, text), later runs only
# load it. Godot's user data go there too. Exit status 2: Godot's server build is not installed.
set -eu
folder=${1:?folder}
format=${2:-scn}
here=$(cd "$(dirname "$0")" && pwd)
godot=${GODOT3_SERVER:-godot3-server}
command -v "$godot" >/dev/null 2>&1 || { echo "godot3-server is not installed" >&2; exit 2; }
mkdir -p "$folder/project" "$folder/home"
run() {
  HOME="$folder/home" XDG_DATA_HOME="$folder/home" XDG_CONFIG_HOME="$folder/home" XDG_CACHE_HOME="$folder/home" \
    timeout 120 "$godot" --path "$folder/project" "$@" </dev/null >"$folder/out.txt" 2>&1 || true
}
if [ ! -f "$folder/project/Large.$format" ]; then
  cp "$here/project.godot" "$here"/*.tscn "$here"/*.gd "$folder/project/"
  run "--write=res://Large.$format"
  grep -q '^godot_level_written=' "$folder/out.txt" || { cat "$folder/out.txt" >&2; exit 1; }
fi
run "--load=res://Large.$format"
if grep -q '^godot_level_load_ms=' "$folder/out.txt"; then
  grep '^godot_level_load_ms=' "$folder/out.txt"
else
  cat "$folder/out.txt" >&2
  exit 1
fi
