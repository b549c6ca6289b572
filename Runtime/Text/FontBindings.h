#pragma once
// KavraEngine.Font's internal calls.
void RegisterFontBindings();
