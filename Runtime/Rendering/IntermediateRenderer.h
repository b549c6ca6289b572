#pragma once
// Immediate-draw renderers: one mesh drawn for one frame without a game object (script DrawMesh
// calls, terrain trees). They live in a list of the frame (drawn by every camera that renders in
// the frame) or of one camera (drawn by that camera only); culling treats both lists like scene
// nodes, and clearing a list destroys its renderers.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/IntermediateRenderers.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/SceneNode.h"
#include "Runtime/Shaders/Material.h"

class Camera;
class MaterialPropertyBlock;

// Fixed transform data; linked into its mesh's user list so it hears when the mesh dies.
class IntermediateRenderer : public RendererBase, public IntermediateMeshUser
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    void UpdateTransformInfo() override {}
    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int32_t) const override { return m_Material; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    // Renderers kept from frame to frame (terrain trees) change layer; outside 0..31 gives 0.
    void SetLayer(int32_t layer) { m_Layer = layer >= 0 && layer <= 31 ? layer : 0; }

    // The asset is being destroyed / its bounds, indices or sub-meshes changed.
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() {}
    void OnMeshNotify(int mode) override;

    // Copies a caller's block in and makes it the renderer's custom properties.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    // Returns the renderer to where it came from (the pool for mesh renderers).
    virtual void Destroy() = 0;

protected:
    PPtr<Material> m_Material;
    int32_t m_Layer = 0;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    MeshIntermediateRenderer() = default;

    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, int32_t materialID, int32_t layer,
                    bool castShadows, bool receiveShadows, int32_t subMeshIndex);

    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    int32_t GetSubsetIndex(int32_t) const override { return m_SubMeshIndex; }
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    void Destroy() override;

    Mesh* GetMesh() const { return m_Mesh; }

    // A block of the renderer pool, constructed.
    static MeshIntermediateRenderer* Create();

private:
    Mesh* m_Mesh = nullptr;
    int32_t m_SubMeshIndex = 0;
};

// Takes a renderer from the pool, initialises it and appends it to the camera's list (with a
// camera) or to the frame's list.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                                      int32_t materialID, int32_t layer, bool castShadows,
                                                      bool receiveShadows, int32_t subMeshIndex, Camera* camera);
// The same with the mesh's local bounds (a zero box without a mesh).
MeshIntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int32_t layer,
                                               bool castShadows, bool receiveShadows, int32_t subMeshIndex,
                                               Camera* camera);
