#pragma once
// Where the queries take ground heights from when a mesh lies on terrain heightmaps; without one
// the detail triangles give them.
#include "Runtime/Navigation/NavMeshFormat.h"

struct NavMeshTileSlot;

class HeightProvider
{
public:
    virtual ~HeightProvider() = default;
    virtual NavMeshStatus GetPolygonHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
        float* height) const = 0;
};
