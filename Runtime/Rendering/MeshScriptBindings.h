#pragma once
// The script calls of meshes, mesh filters, combine records and skinned mesh renderers; the
// rendering module adds them once.
void RegisterMeshScriptBindings();
