#pragma once
// The script calls of the renderer base class, of the line, trail and sprite renderers and of
// static batching; the rendering module adds them once.
void RegisterRendererScriptBindings();
