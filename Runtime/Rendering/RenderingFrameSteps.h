#pragma once
// The player loop's rendering steps (the pending renderer updates, the off-screen and on-screen
// camera renders, the end-of-frame clearing of the frame's immediate-draw renderers) and the
// enlarged-screenshot hooks that offset every camera's projection per tile.
void InstallRenderingFrameSteps();
