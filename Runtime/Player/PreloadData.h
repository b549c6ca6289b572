#pragma once
// The objects to load before a level or an asset-bundle asset: stored at file ID 1 of a level's
// shared-assets file, so the loading thread can read them all ahead of the level's own objects.
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class PreloadData : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    KAVRA_DECLARE_SERIALIZE(PreloadData)

public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    std::vector<PPtr<Object>> m_Assets;
};

// Gives the class its factory (the player's settings module calls it).
void RegisterPreloadDataClass();
