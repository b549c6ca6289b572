#pragma once
// Progress of a batch load: each handled object is one step towards total.
struct LoadProgress
{
    float* output = nullptr; // receives done * scale / total (1 when total is 0); may be null
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    LoadProgress() {}
    LoadProgress(float* out, float progressScale, float expected) : output(out), scale(progressScale), total(expected) {}

    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (output != nullptr)
            *output = total == 0.0f ? 1.0f : done * scale / total;
    }
};
