#pragma once
// KavraEngine.TextMesh's internal calls.
void RegisterTextMeshBindings();
