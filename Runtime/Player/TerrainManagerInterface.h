#pragma once
// The terrain module's operations other subsystems call without linking to the terrain code. The
// terrain module publishes one object of this kind (GetTerrainManagerInterface) while its
// TerrainData class is initialised. The operations keep their slot order; the terrain collider's
// own (its heightmap, link and trees) come after the terrain's.
#include <cstddef>
#include <cstdint>
#include <list>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"

class Component;
class GameObject;
class Heightmap;
class NativeTerrain;
class NxHeightField;
class Object;
struct SceneNode;

// A terrain collider's membership in the list of its heightmap; the collider owns the node. The
// list's root is a node of the heightmap whose collider is null.
struct TerrainColliderLink
{
    TerrainColliderLink* prev = nullptr;
    TerrainColliderLink* next = nullptr;
    Component* collider = nullptr;

    bool IsLinked() const { return prev != nullptr; }
    void Unlink()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

// A tree prototype of a terrain: the prefab whose capsule collider sizes the tree's collider.
struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// One tree on a terrain: position normalised to the terrain (0 to 1 per axis), scales, colours and
// the prototype index.
struct TreeInstance
{
    Vector3f position = Vector3f::zero;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int32_t index = 0;
    // Not stored: the tree renderer's squared distance to the current camera, for sorting.
    float cameraDistanceSqr = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

// The trees of a terrain data, valid until its trees change.
struct TerrainTrees
{
    const TreePrototype* prototypes = nullptr;
    size_t prototypeCount = 0;
    const TreeInstance* instances = nullptr;
    size_t instanceCount = 0;
};

class TerrainManagerInterface
{
public:
    // 0: the kit height field of the heightmap, created on first use; null when it cannot be had.
    virtual NxHeightField* GetPhysicsHeightfield(Heightmap& heightmap) = 0;
    // 1: the kit material index of the heightmap's default physic material, 0 without one.
    virtual int32_t GetPhysicMaterialIndex(Heightmap& heightmap) = 0;
    // 2: ((width - 1) x scale.x, scale.y, (height - 1) x scale.z).
    virtual Vector3f GetHeightmapSize(Heightmap& heightmap) = 0;
    // 3: the world height under a world point of a terrain data placed at `position`: false (height
    // untouched) when the object is no terrain data or the point lies outside its rectangle.
    virtual bool GetInterpolatedHeight(Object* terrainData, const Vector3f& position, const Vector3f& point,
                                       float& height) = 0;
    // 4: the per-camera terrain pass of the render manager's current camera (from its culling).
    virtual void CullAllTerrains(uint32_t cullingMask) = 0;
    // 5
    virtual void SetLightmapIndexOnAllTerrains(int32_t index) = 0;
    // 6: enabled terrains, in enabling order; the one added last is the active terrain.
    virtual void AddTerrainAndSetActive(NativeTerrain* terrain) = 0;
    // 7
    virtual void RemoveTerrain(NativeTerrain* terrain) = 0;
    // 8
    virtual NativeTerrain* GetActiveTerrain() = 0;
    // 9
    virtual const std::list<NativeTerrain*>& GetActiveTerrains() = 0;
    // 10: before the device goes: every patch buffer is deleted, patches rebuild at their next draw.
    virtual void UnloadTerrainsFromGfxDevice() = 0;
    // 11: after the new device exists.
    virtual void ReloadTerrainsToGfxDevice() = 0;
    // 12: appends this frame's mesh trees of the current camera (one node and box per tree and
    // sub-mesh) to the camera's culling input.
    virtual void CollectTreeRenderers(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) = 0;

    // The heightmap of a terrain data; null for any other object.
    virtual Heightmap* GetHeightmap(Object& terrainData) = 0;
    // Appends the link at the end of the heightmap's colliders (a link that is the last entry stays).
    virtual void LinkTerrainCollider(Heightmap& heightmap, TerrainColliderLink& link) = 0;
    // The tree prototypes and instances of a terrain data (empty for any other object).
    virtual TerrainTrees GetTrees(Object& terrainData) = 0;

protected:
    ~TerrainManagerInterface() {}
};
