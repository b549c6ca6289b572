#pragma once
// The graphics settings (global manager slot 6), read from "mainData" with the other settings
// managers. This form holds nothing yet: the always-included shaders arrive with the shader system.
#include "Runtime/Objects/GlobalGameManager.h"

class GraphicsSettings : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)

public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

// Null while the global managers are not loaded.
GraphicsSettings* GetGraphicsSettingsPtr();
