#pragma once
// A tile's ground polygons moved into a carving polygon set, and a carved set written back as a
// complete tile data block. Everything carving does not change (header values, off-mesh links,
// detail meshes of uncut polygons) comes from the tile in the slot.
#include "Runtime/Math/Vector3f.h"

struct NavMeshTileSlot;
class CarvePolygonSet;

bool ExtractTilePolygons(const NavMeshTileSlot* slot, CarvePolygonSet& set, const Vector3f& centre);
// The block comes from the navigation allocator (null and size 0 when it cannot be made); the
// caller hands it to AddTile with the owns-data flag or frees it.
unsigned char* BuildCarvedTileData(int* size, const CarvePolygonSet& set, const NavMeshTileSlot* slot, const Vector3f& centre);
