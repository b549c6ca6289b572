#pragma once
// KavraEngine.MaterialPropertyBlock: a managed block owns a native property block through the
// pointer in its first field (null before InitBlock and after DestroyBlock).
#include <mono/metadata/object.h>

class MaterialPropertyBlock;

// The native block of a managed one; null for a null object or a block not made yet.
MaterialPropertyBlock* GetScriptMaterialPropertyBlock(MonoObject* block);

// Adds the 12 calls of KavraEngine.MaterialPropertyBlock to the script runtime.
void RegisterMaterialPropertyBlockBindings();
