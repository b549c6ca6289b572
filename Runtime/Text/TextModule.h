#pragma once
// The text module's entry: the Font class with the font engine's class callbacks, the TextMesh
// class, the script calls of fonts and text meshes, the hooks through which lower layers flush the
// text caches and reset the dynamic fonts, and the frame step that advances the font usage frame.
void RegisterModule_Text();
// The hooks alone (tests that run without the module list).
void InstallTextHooks();
