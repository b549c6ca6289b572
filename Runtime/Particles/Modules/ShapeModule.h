#pragma once
// Where new particles start and which way they go: inside or on a sphere, hemisphere, cone or box,
// or on a mesh's vertices, edges or triangles. The core calls it right after the initial module;
// it offsets each position and turns each velocity into the sampled direction, keeping its length.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

class Object;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeTypeCount = 10,
};

enum ShapeMeshPlacement : int32_t
{
    kShapeMeshVertex = 0,
    kShapeMeshEdge = 1,
    kShapeMeshTriangle = 2,
};

class ShapeModule : public ParticleSystemModule
{
public:
    struct MeshVertex
    {
        Vector3f position;
        Vector3f normal; // zero without a normal channel
        ColorRGBA32 color; // opaque white without a colour channel
    };
    struct MeshTriangle
    {
        float area;
        uint16_t indices[3];
    };

    ShapeModule();
    ~ShapeModule() override;
    // The mesh link cannot be shared: a copy would be a second user of the same node.
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;
    static const char* GetTypeString() { return "ShapeModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // Version 1 had no flag: its cone always scattered directions.
        if (transfer.IsVersionSmallerOrEqual(1) && type == kShapeCone)
            randomDirection = true;
    }

    // type into 0..9, placementMode into 0..2, angle into 0..90, radius at least 0.01, length and
    // the box sizes at least 0 (NaN lands on the lower bound).
    void Validate();
    // The system's seed, or the next automatic one when it is 0 (the initial module reseeds first).
    void Reseed(const ParticleSystemReadOnlyState& roState);
    // Leaves the old mesh's user list, resolves m_Mesh, joins its list, rebuilds the tables and
    // reseeds. owner receives the mesh messages; its class must have registered the handlers.
    void BindMesh(Object* owner, const ParticleSystemReadOnlyState& roState);
    // "OnDidModifyMeshDelete": the mesh is forgotten; the tables stay but are not used.
    void OnMeshDestroyed();
    // "OnDidModifyMesh" and BindMesh: both tables from the bound mesh (emptied without one).
    void RebuildMeshTables();

    // Places particles [first, particle count) from the emission origin and direction the initial
    // module gave them.
    void PlaceNewParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
        ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t first);
    // Overwrites box with the region where particles can be born and travel.
    void ComputeBounds(MinMaxAABB& box, const Vector3f& emitterScale, float nearDistance, float farDistance) const;

    // The owner's class routes the two mesh messages to its module through moduleOf; once, at
    // start-up, before the message table is built.
    typedef ShapeModule* ShapeModuleOfOwner(Object& owner);
    static void RegisterMeshMessageHandlers(int32_t ownerClassID, ShapeModuleOfOwner* moduleOf);
    // Hook point: run before a mesh message rebuilds or drops the tables, so that no update job of
    // the owner reads them meanwhile. The job scheduler installs the sync of the owner's job; until
    // then nothing is installed and the handlers run unsynchronised.
    typedef void SyncOwnerJobsFunction(Object& owner);
    static void SetMeshChangeSyncHook(SyncOwnerJobsFunction* sync);

    XorShiftRandom& GetRandom() { return m_Random; }
    const XorShiftRandom& GetRandom() const { return m_Random; }
    Mesh* GetBoundMesh() const { return m_BoundMesh; }
    Object* GetOwner() const { return m_Owner; }
    const dynamic_array<MeshVertex>& GetVertexTable() const { return m_Vertices; }
    const dynamic_array<MeshTriangle>& GetTriangleTable() const { return m_Triangles; }
    float GetTotalArea() const { return m_TotalArea; }
    bool IsLinkedToMesh() const { return m_MeshNode.IsLinked(); }

    int32_t type = kShapeCone;
    float radius = 1.0f;
    float angle = 25.0f; // degrees
    float length = 5.0f;
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    int32_t placementMode = kShapeMeshVertex;
    PPtr<Mesh> m_Mesh;
    bool randomDirection = false;

private:
    // A sample of one mesh point; false when mesh placement has nothing to place.
    bool SampleMesh(Vector3f& p, Vector3f& v, ColorRGBA32& color);
    void ClearMeshTables();

    Mesh* m_BoundMesh = nullptr;
    Object* m_Owner = nullptr;
    MeshUserNode m_MeshNode;
    dynamic_array<MeshVertex> m_Vertices;
    dynamic_array<MeshTriangle> m_Triangles;
    float m_TotalArea = 0.0f;
    XorShiftRandom m_Random;
};
