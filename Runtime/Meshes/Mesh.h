#pragma once
// The geometry asset: one vertex block, a buffer of 16-bit indices shared by the sub-meshes, the
// sub-mesh records, blend shapes, bind poses and per-vertex skin, and its bounds. Around that data it
// keeps what makes it drawable: a device buffer filled lazily when a renderer asks for it, derived
// skinning caches, a cache of cooked physics shapes and two lists of users that are told when the
// geometry or the bounds change or the mesh goes away.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/BoneInfluence.h"
#include "Runtime/Meshes/MeshPhysicsCache.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"

class VBO;
struct MessageDescriptor;
class ColorRGBA32;
class ColorRGBAf;

enum MeshTopology : int32_t
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

struct SubMesh
{
    uint32_t firstByte = 0; // into the index buffer
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0; // smallest index
    uint32_t vertexCount = 0; // largest index - smallest + 1
    AABB localAABB = AABB::zero;
};

// Records of older stored forms, as their loader hands them over.
struct MeshOldTangent
{
    Vector3f normal;
    Vector3f tangent;
    float handedness = 0.0f;
};

struct MeshOldFace
{
    uint16_t index[3];
};

struct MeshOldSubMesh
{
    dynamic_array<MeshOldFace> faces = dynamic_array<MeshOldFace>(kMemTempAlloc);
    dynamic_array<uint16_t> strip = dynamic_array<uint16_t>(kMemTempAlloc);
    uint32_t unused = 0;
};

class IntermediateMeshUser;

// A link of a user in a mesh's user list; the node belongs to the user, the mesh never frees it.
struct MeshUserNode
{
    MeshUserNode* previous = nullptr;
    MeshUserNode* next = nullptr;
    Object* owner = nullptr;                      // object users: receives the mesh messages
    IntermediateMeshUser* intermediate = nullptr; // immediate-draw users

    bool IsLinked() const { return previous != nullptr; }
    // Leaves whatever list holds the node.
    void Unlink();
};

// An immediate-draw renderer that draws a mesh for one frame: told when the mesh's bounds change
// (mode 1) or the mesh is being deleted (mode 0).
class IntermediateMeshUser
{
public:
    enum { kMeshDeleted = 0, kMeshBoundsChanged = 1 };
    IntermediateMeshUser() { m_Node.intermediate = this; }
    IntermediateMeshUser(const IntermediateMeshUser&) = delete;
    IntermediateMeshUser& operator=(const IntermediateMeshUser&) = delete;
    virtual ~IntermediateMeshUser() { m_Node.Unlink(); }
    virtual void OnMeshNotify(int mode) = 0;
    MeshUserNode& GetMeshNode() { return m_Node; }

private:
    MeshUserNode m_Node;
};

class Mesh : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    KAVRA_DECLARE_SERIALIZE(Mesh)

public:
    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    // Skipped by the scan for objects that others reference.
    bool IsReferenceScanExempt() const override { return true; }
    // Waits for device reads, tells the users the mesh goes away, releases the physics shapes, the
    // device buffer and the mesh ID; run by the destructor too.
    bool UnloadRuntimeData() override;
    void PostLoad(int32_t mode) override;
    void PostLoadThreaded() override;

    // --- Queries ---
    uint32_t GetSubMeshCount() const { return (uint32_t)m_SubMeshes.size(); }
    const SubMesh& GetSubMeshFast(uint32_t index) const { return m_SubMeshes[index]; }
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    bool CanAccess() const { return m_IsReadable; }
    bool IsReadable() const { return m_IsReadable; }
    // Null without indices or when the record lies outside them.
    const uint16_t* GetSubMeshBuffer16(uint32_t index) const;
    uint32_t GetTotalIndexCount() const { return (uint32_t)(m_IndexBuffer.size() / 2); }
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    uint32_t GetPrimitiveCount() const;
    uint32_t GetTriangleCount() const;
    // No sub-mesh above the dynamic batching limit of 300 vertices.
    bool FitsDynamicBatchLimit() const;
    const VertexChannelsLayout& GetChannelsLayout() const;
    const VertexStreamsLayout& GetStreamsLayout() const;
    const AABB& GetBounds() const { return m_LocalAABB; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    int32_t GetOwner() const { return m_Owner; }

    // --- Change tracking and notification ---
    void SetChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    void NotifyObjectUsers(const MessageDescriptor& message);
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    void SetSubMeshBounds(uint32_t index, const AABB& bounds);
    void RecalculateSubMeshBounds(uint32_t index);
    void AddObjectUser(MeshUserNode& node);
    void AddIntermediateUser(IntermediateMeshUser& user);

    // --- Vertex layout ---
    // Re-lays the vertices out when count, channels or layouts differ; returns the channels added.
    // Marks nothing dirty and sends nothing.
    uint32_t ResizeVertices(uint32_t vertexCount, uint32_t channels, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& channelsLayout);
    uint32_t FormatVertices(uint32_t channels);
    void ApplyLayouts();
    void Clear(bool keepVertexLayout);
    void SyncColorByteOrder();

    // --- Geometry (MeshGeometry.cpp; each writer checks its input and logs what it refuses) ---
    // At most 65535 vertices; fewer than the indices name is refused. Vertices added get the
    // defaults of InitNewVertexChannels. Ignored (false) by a mesh stored compressed.
    bool SetVertices(const Vector3f* vertices, uint32_t count);
    // Attribute setters: null or 0 removes the channel, another count than the vertex count is
    // refused. Ignored (false) by a mesh stored compressed.
    bool SetNormals(const Vector3f* normals, uint32_t count);
    bool SetTangents(const Vector4f* tangents, uint32_t count);
    bool SetUv(int set, const Vector2f* uv, uint32_t count);
    // Each component clamped to 0...1 and rounded to a byte.
    bool SetColors(const ColorRGBAf* colors, uint32_t count);
    bool SetColors32(const ColorRGBA32* colors, uint32_t count);
    // Area-weighted unit normals from the triangles of every sub-mesh.
    void RecalculateNormals();
    // This mesh becomes source's geometry placed by matrix (normals by its inverse transpose).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // Normals and tangents from old records, one per vertex; another count than a mesh's non-zero
    // vertex count is refused (false).
    bool SetNormalsAndTangentsOldForm(const MeshOldTangent* records, uint32_t count);
    // Defaults of the named channels for count vertices from first: zero, white colours, uv2 = uv.
    void InitNewVertexChannels(uint32_t first, uint32_t count, uint32_t channels);
    // Copy GetVertexCount() values of one channel out (false, nothing written, when it is absent);
    // colours always red first.
    bool ExtractVertexArray(Vector3f* out) const;
    bool ExtractNormalArray(Vector3f* out) const;
    bool ExtractUvArray(int set, Vector2f* out) const;
    bool ExtractTangentArray(Vector4f* out) const;
    bool ExtractColorArray(ColorRGBAf* out) const;
    bool ExtractColorArray32(ColorRGBA32* out) const;
    // The same into a vector sized to the vertex count (emptied when the channel is absent).
    bool ExtractVertices(dynamic_array<Vector3f>& out) const;
    bool ExtractNormals(dynamic_array<Vector3f>& out) const;
    bool ExtractUv(int set, dynamic_array<Vector2f>& out) const;
    bool ExtractColors32(dynamic_array<ColorRGBA32>& out) const;
    // Index input mode bits: 1 = 16-bit input, else 32-bit; 16 = the caller knows the bounds (the
    // sub-mesh covers every vertex within the mesh's bounds; sub-mesh 0 only).
    enum { kIndexInput16 = 1, kIndexKnownBounds = 16 };
    bool SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, int32_t mode);
    bool SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, int32_t topology)
    {
        return SetIndicesComplex(indices, count, subMesh, topology, 0);
    }
    bool SetIndicesComplex16(const uint16_t* indices, uint32_t count, uint32_t subMesh, int32_t topology)
    {
        return SetIndicesComplex(indices, count, subMesh, topology, kIndexInput16);
    }
    void SetSubMeshCount(uint32_t count);
    // The sub-mesh's indices widened to 32 bits; false (logged) for an index outside the sub-meshes.
    bool GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    // A strip sub-mesh's indices; empty for other topologies.
    bool GetTriangleStrip(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    // Appends the sub-mesh as a triangle list (strips and quads expanded); lines and points are
    // refused with an error.
    bool AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    bool GetTrianglesOfSubMesh(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    // Every sub-mesh's triangles in record order.
    void GetTriangles(dynamic_array<uint32_t>& out) const;
    // Triangle number k of GetTriangles; false past the end.
    bool GetTriangle(uint32_t k, uint32_t out[3]) const;
    // Strip sub-meshes become triangle lists: checked, with bounds and messages; Raw rewrites the
    // index buffer only (loading).
    void DestripifySubMeshes();
    void DestripifySubMeshesRaw();
    // Sub-meshes from old records (faces, else a strip), each set through SetIndicesComplex16.
    bool SetIndicesFromOldForm(const MeshOldSubMesh* records, uint32_t count);
    // All of indices (or of the index buffer when null) below vertexCount.
    bool IndicesBelowVertexCount(uint32_t vertexCount, const uint16_t* indices, uint32_t count) const;
    void SwapIndexByteOrder();
    // Replaces the index buffer and sub-mesh records as a whole (loading, copies). Records outside
    // the buffer are emptied and indices at or above the vertex count refuse the sub-mesh, each with
    // an error; returns false when anything was refused.
    bool SetIndexBufferAndSubMeshes(const uint8_t* indexBytes, uint32_t byteCount, const SubMesh* subMeshes,
                                    uint32_t subMeshCount);
    // Checks the records against the index buffer and the vertex count (see above).
    bool ValidateSubMeshes();

    // --- Skin ---
    // A skin of another length than the vertex count is refused with an error; 0 removes the skin.
    bool SetBoneWeights(const BoneInfluence* influences, uint32_t count);
    const dynamic_array<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    // 1, 2 or 4 bones per vertex; null without skin or for another count.
    const void* GetSkinInfluence(int bonesPerVertex);
    int32_t GetMaxBoneIndex();
    // The lowest bone index of the skin (0 when none is negative).
    int32_t GetMinBoneIndex();
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void ClearSkinCache();
    void SetBindposes(const Matrix4x4f* poses, uint32_t count);
    // A draw that reads colours from a mesh without them (a skinned mesh's vertex buffer holds what
    // the mesh has): the mesh gains a white colour channel. Nothing for a mesh whose vertices are gone.
    void AddWhiteColorChannel(uint32_t wantedChannels);
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }

    // --- Blend shapes ---
    // Replaces the shapes by a checked copy; bad frames and channels are dropped with errors.
    void SetBlendShapes(const BlendShapeData& shapes);
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }

    // --- Device buffer ---
    // The device buffer holding at least the wanted channels (0: position), refreshed as needed;
    // null when the mesh has no indices.
    VBO* GetDeviceBuffer(uint32_t wantedChannels);
    void UpdateDeviceBuffer(uint32_t wantedChannels);
    void FillVertexBufferData(VertexUploadData& out, uint32_t wantedChannels);
    void FillIndexBufferData(IndexUploadData& out) const;
    // Uploads into a buffer of the caller's; false without indices.
    bool UploadToBuffer(uint32_t wantedChannels, VBO& vbo);
    void UploadMeshData(bool markNoLongerReadable);
    void MarkDynamic() { m_IsDynamic = true; }
    void SetDeviceBufferFlag(bool flag) { m_DeviceBufferFlag = flag; }
    // A drawer that lets the device read this mesh's CPU memory after the call stores its fence.
    void SetCurrentCPUFence(uint32_t fence)
    {
        m_CurrentCPUFence = fence;
        m_WaitOnCPUFence = true;
    }
    void WaitForDeviceReads();
    bool IsWaitingOnCPUFence() const { return m_WaitOnCPUFence; }
    uint32_t GetCurrentCPUFence() const { return m_CurrentCPUFence; }
    void ReleaseDeviceBuffer();
    void RestoreAfterDeviceReset();
    // The meshes' part of the passes that release and recreate every device resource.
    static void ReleaseAllDeviceBuffers();
    static void RestoreAllAfterDeviceReset();
    bool HasDeviceBuffer() const { return m_VBO != nullptr; }
    uint32_t GetChannelsInDeviceBuffer() const { return m_ChannelsInVBO; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    // --- Settings ---
    bool GetColorsSwizzled() const { return m_ColorsSwizzled; }
    void SetColorsSwizzled(bool swizzled) { m_ColorsSwizzled = swizzled; }
    void SetStreamCompression(uint8_t compression) { m_StreamCompression = compression; }
    uint8_t GetStreamCompression() const { return m_StreamCompression; }
    void SetMeshCompression(uint8_t compression) { m_MeshCompression = compression; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }

    // --- Physics ---
    MeshPhysicsCache::Handle GetCookedShapeKind1() { return m_PhysicsShapeCache.GetOrCreateConvex(*this); }
    MeshPhysicsCache::Handle GetCookedShapeKind0() { return m_PhysicsShapeCache.GetOrCreateTriangle(*this); }
    void SetPhysicsShapesDirty() { m_PhysicsShapeCache.MarkDirtyIfCooked(); }
    const MeshPhysicsCache& GetPhysicsShapeCache() const { return m_PhysicsShapeCache; }

    // The mesh a mesh filter edits: the shared mesh itself once it is the filter's own, else a copy
    // (or a new mesh when there is none) owned by the filter.
    static Mesh* InstantiateForFilter(Mesh* shared, Object& filter);

private:
    // Stored forms (MeshSerialization.cpp).
    template<class TransferFunction>
    void TransferLegacy(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferVertexArrays(TransferFunction& transfer);
    void SwapStoredColorOrder();
    // After a read: older forms brought up to date, then every stored range checked.
    void FinishRead(struct MeshOldForms& old);
    void NotifyBoundsChanged();
    void NotifyIntermediateUsers(int mode);
    AABB ComputeSubMeshBounds(const SubMesh& subMesh) const;
    // Grows or shrinks the sub-mesh's index range to count indices and moves the later ones along.
    void SetIndexData(uint32_t subMesh, uint32_t count, int32_t topology, const void* indices, bool input16);
    void UpdateSubMeshVertexRange(uint32_t subMesh);
    // Adds a missing channel for an attribute setter; false when the count does not match.
    bool PrepareChannelWrite(int channel, uint32_t count, const char* name);
    bool RemoveChannel(int channel);
    // Float storage of a channel that a writer fills, laid out anew when it is stored otherwise.
    uint8_t* FloatChannelForWrite(int channel);
    // The sub-mesh's indices within the buffer (count clamped to what the buffer holds).
    const uint16_t* SubMeshIndices(uint32_t subMesh, uint32_t& count) const;
    // Each sub-mesh as a 16-bit triangle list (strips expanded, others as stored).
    void CollectDestripifiedLists(dynamic_array<uint16_t>& indices, dynamic_array<uint32_t>& counts) const;

    VertexData m_VertexData;
    uint8_t m_MeshCompression = 0;
    uint8_t m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_InternalMeshID = 0;
    int32_t m_MeshUsageFlags = 0;
    dynamic_array<uint8_t> m_IndexBuffer = dynamic_array<uint8_t>(kMemVertexData);
    dynamic_array<SubMesh> m_SubMeshes = dynamic_array<SubMesh>(kMemGeometry);
    dynamic_array<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_CachedSkin2;
    dynamic_array<int32_t> m_CachedSkin1;
    int32_t m_MaxBoneIndex = -1;
    int32_t m_MinBoneIndex = 0;
    AABB m_LocalAABB = AABB::zero;
    MeshPhysicsCache m_PhysicsShapeCache;
    MeshUserNode m_ObjectUsers;       // list head: its next is the first user
    MeshUserNode m_IntermediateUsers; // the same for immediate-draw renderers
    uint32_t m_CurrentCPUFence = 0;
    bool m_WaitOnCPUFence = false;
    int32_t m_Owner = 0;
    VBO* m_VBO = nullptr;
    uint32_t m_ChannelsInVBO = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_IsDynamic = false;
    bool m_DeviceBufferFlag = false;
    bool m_ColorsSwizzled = false;
};

// The largest vertex count 16-bit indices can address.
constexpr uint32_t kMaxMeshVertexCount = 65535;
