#pragma once
// Runs the Godot particle peer (GodotPeer/run-godot-peer.sh) and reads its one result line.
#include <string>

class ParticleSystem;

struct GodotRun
{
    double particlesMs = -1.0; // -1: not run; -2: not on llvmpipe
    double frameMs = 0.0;
};

// mode "simulate" or "draw"; size "<width>x<height>". Everything Godot printed goes to output.
GodotRun RunGodotParticlesPeer(int nodes, int amount, int warmup, int frames, const char* mode, const char* size,
                               std::string& output);

// The peer's colour ramp (white, (1, 0.8, 0.2) at alpha 0.8 half-way, (1, 0.5, 0) at alpha 0 at the
// end) and scale curve (1 to 0) as the system's colour and size over lifetime, both enabled.
void EnableGodotPeerColorAndSize(ParticleSystem& system);
