#pragma once
// Runs the Godot animation peer (GodotPeer/run-godot-peer.sh) with a scene of its project and reads
// its mean frame time and CPU time per frame. A missing Godot or a run without a result is reported
// and gives ran = false.
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct GodotAnimationPeerResult
{
    bool ran = false;
    double msPerFrame = 0.0;
    // CPU per frame of every thread and of the main thread, and the thread count at the end.
    double allCpuMsPerFrame = 0.0;
    double mainCpuMsPerFrame = 0.0;
    int threads = 0;
};

// scene: a scene file of the peer project, or empty for its main scene; extra: further arguments
// for the scene's script (with a scene only).
inline GodotAnimationPeerResult RunGodotAnimationPeer(int nodes, int frames, const std::string& scene,
                                                      const std::string& extra = std::string())
{
    GodotAnimationPeerResult result;
    const std::string command = std::string("'") + KAVRA_GODOT_ANIMATION_PEER_SCRIPT + "' " + std::to_string(nodes) + " " +
                                std::to_string(frames) + (scene.empty() ? "" : " '" + scene + "'") +
                                (scene.empty() || extra.empty() ? "" : " '" + extra + "'");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        double ms = 0.0, probe = 0.0;
        int ranNodes = 0, ranFrames = 0;
        double allCpu = 0.0, mainCpu = 0.0;
        int threads = 0;
        const int read = sscanf(line, "godot_frame_ms=%lf nodes=%d frames=%d probe=%lf all_cpu_ms=%lf main_cpu_ms=%lf threads=%d", &ms,
                                &ranNodes, &ranFrames, &probe, &allCpu, &mainCpu, &threads);
        if (read >= 4)
        {
            result.ran = ranNodes == nodes && ranFrames == frames && ms > 0.0;
            result.msPerFrame = ms;
            if (read == 7)
            {
                result.allCpuMsPerFrame = allCpu;
                result.mainCpuMsPerFrame = mainCpu;
                result.threads = threads;
            }
        }
    }
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        fprintf(stderr, "godot3-server is not installed: the Godot side is skipped\n");
    else if (!result.ran)
        fprintf(stderr, "The Godot peer gave no result: the Godot side is skipped\n");
    return result;
}
