#!/bin/sh
# Runs the Godot RPC round-trip peer: two headless Godot 3.2 processes (Godot's server build) on
# 127.0.0.1, a server and a client, and prints the client's "godot_rpc_round_trips=<n> ms=<ms>".
# Usage: run-godot-peer.sh COUNT PORT
# The project is copied to a scratch folder (Godot writes its cache beside it), and Godot's user
# data go there too. Exit status 2: Godot's server build is not installed.
set -eu
count=${1:?count}
port=${2:?port}
here=$(cd "$(dirname "$0")" && pwd)
godot=${GODOT3_SERVER:-godot3-server}
command -v "$godot" >/dev/null 2>&1 || { echo "godot3-server is not installed" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavra-godot-rpc-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/project" "$scratch/home"
cp "$here/project.godot" "$here/Main.tscn" "$here/Main.gd" "$scratch/project/"
run() {
  HOME="$scratch/home" XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home" \
    timeout 150 "$godot" --path "$scratch/project" "--role=$1" "--port=$port" "--count=$count" </dev/null \
    >"$scratch/$1.txt" 2>&1 || true
}
run server &
server=$!
sleep 1
run client
wait "$server" || true
if grep -q '^godot_rpc_round_trips=' "$scratch/client.txt"; then
  grep '^godot_rpc_round_trips=' "$scratch/client.txt"
else
  cat "$scratch/server.txt" "$scratch/client.txt" >&2
  exit 1
fi
