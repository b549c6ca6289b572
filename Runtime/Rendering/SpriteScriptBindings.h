#pragma once
// The script calls of KavraEngine.Sprite; the rendering module adds them once.
void RegisterSpriteScriptBindings();
