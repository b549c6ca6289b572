#pragma once
// The script calls of the renderer base class and of the line, trail and sprite renderers; the
// rendering module adds them once.
void RegisterRendererScriptBindings();
