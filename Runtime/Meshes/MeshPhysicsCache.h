#pragma once
// The physics meshes cooked from one mesh: one convex and one triangle mesh, made through the
// physics module on first use or while loading, shared by the colliders that use the mesh unscaled.
// Once the mesh changes after cooking the cache is dirty and colliders cook shapes of their own.
#include "Runtime/Player/PhysicsModuleInterface.h"

class Mesh;

class MeshPhysicsCache
{
public:
    typedef PhysicsModuleInterface::Handle Handle;

    MeshPhysicsCache() = default;
    ~MeshPhysicsCache() { Release(); }
    MeshPhysicsCache(const MeshPhysicsCache&) = delete;
    MeshPhysicsCache& operator=(const MeshPhysicsCache&) = delete;

    // Dirty once either shape exists.
    void MarkDirtyIfCooked()
    {
        if (m_Convex != 0 || m_Triangle != 0)
            m_Dirty = true;
    }
    bool IsDirty() const { return m_Dirty; }
    Handle GetConvexHandle() const { return m_Convex; }
    Handle GetTriangleHandle() const { return m_Triangle; }

    // The shared shape, cooked with an identity transform when there is none yet (0 when cooking
    // fails or there is no physics module).
    Handle GetOrCreateConvex(Mesh& mesh);
    Handle GetOrCreateTriangle(Mesh& mesh);

    // Off the main thread while loading: cooked streams for what the usage flags ask (value 4: the
    // triangle mesh, value 2: the convex mesh).
    void CookInBackground(Mesh& mesh, int32_t usageFlags);
    // On the main thread after loading: dirty when shapes exist and mode value 1 is clear; with mode
    // value 2 the streams become physics meshes and are deleted.
    void FinishLoading(int32_t mode);
    // Releases both shapes.
    void Release();

private:
    Handle m_Convex = 0;   // physics mesh, or its cooked stream between loading steps
    Handle m_Triangle = 0; // the same for the triangle mesh
    bool m_Dirty = false;
};
