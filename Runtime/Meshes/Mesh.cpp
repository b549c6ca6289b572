/*
 * A mesh keeps its vertices, 16-bit indices, sub-meshes, skin and blend shapes in CPU memory and
 * mirrors them into a device buffer on demand. Edits wait for device reads, change the CPU data,
 * and use SetChannelsDirty or a direct message to tell users. GetDeviceBuffer later uploads what
 * the dirty flags and the channel mask say is stale. After loading, UploadMeshData may drop the
 * CPU copies, and from then on the buffer or the asset file is the source. Skin and bone-bounds
 * caches are built on first use and emptied by ClearSkinCache.
 */
#include "Runtime/Meshes/Mesh.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/IndexAllocator.h"
#include "Runtime/Foundation/IndexRange.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/SerializedCopy.h"

namespace
{
// The process's small mesh identifiers: 1, 2, 3, ... with the latest released reused first. Made
// on first use, freed before the memory manager goes.
IndexAllocator* s_MeshIDPool = nullptr;

IndexAllocator& MeshIDPool()
{
    // The pool is made without a lock, so the first call must not race with another.
    if (s_MeshIDPool == nullptr)
        s_MeshIDPool = KAVRA_NEW(IndexAllocator, kMemDynamicArray)();
    return *s_MeshIDPool;
}

void CleanupMeshIDPool()
{
    if (s_MeshIDPool != nullptr)
        KAVRA_DELETE(s_MeshIDPool, kMemDynamicArray);
}

RegisterRuntimeInitializeAndCleanup s_MeshIDPoolCleanup(nullptr, CleanupMeshIDPool);

// No device of this player wants vertex colours with red and blue exchanged.
bool DeviceWantsSwappedColors()
{
    return false;
}
}

// Takes the node out of whichever list it is in by joining its neighbours. Clearing both links
// makes a second call harmless, which the Add functions rely on when they unlink a node that may
// be in no list.
void MeshUserNode::Unlink()
{
    if (previous != nullptr)
        previous->next = next;
    if (next != nullptr)
        next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BindPose(label), m_BoneNameHashes(label), m_CachedBonesAABB(label), m_Skin(label),
      m_CachedSkin2(label), m_CachedSkin1(label)
{
    // A mesh starts with one empty sub-mesh, and Clear restores the same state.
    m_SubMeshes.push_back(SubMesh());
    // These two nodes are list heads embedded in the mesh. Notification starts at their next node,
    // so the mesh never messages itself through them.
    m_ObjectUsers.owner = this;
    m_IntermediateUsers.owner = this;
}

Mesh::~Mesh()
{
    // Users hear of the deletion while they are still linked; only afterwards are the lists taken
    // apart. The nodes belong to the users, so they are unlinked here and not deleted. Without
    // this they would keep pointing at heads that are gone.
    Mesh::UnloadRuntimeData();
    while (m_IntermediateUsers.next != nullptr)
        m_IntermediateUsers.next->Unlink();
    while (m_ObjectUsers.next != nullptr)
        m_ObjectUsers.next->Unlink();
    m_PhysicsShapeCache.Release();
    m_Shapes.Clear();
}

bool Mesh::UnloadRuntimeData()
{
    // The device may still be reading this mesh's memory, so the wait comes before anything is
    // released.
    WaitForDeviceReads();
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    NotifyIntermediateUsers(IntermediateMeshUser::kMeshDeleted);
    m_PhysicsShapeCache.Release();
    if (m_VBO != nullptr)
    {
        GetGfxDevice().DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    // Zero means that no identifier is held. Resetting it keeps the destructor, which runs this
    // function again, from freeing the same identifier twice, and lets PostLoad allocate a new
    // one.
    if (m_InternalMeshID != 0)
    {
        MeshIDPool().Free((int32_t)m_InternalMeshID);
        m_InternalMeshID = 0;
    }
    return true;
}

void Mesh::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    m_PhysicsShapeCache.FinishLoading(mode);
    // A mesh that was stored as not readable gives up its CPU copies here, so whatever needs them
    // has to run earlier.
    UploadMeshData(!m_IsReadable);
    if (m_InternalMeshID == 0)
        m_InternalMeshID = (uint32_t)MeshIDPool().Allocate();
}

void Mesh::PostLoadThreaded()
{
    m_PhysicsShapeCache.CookInBackground(*this, m_MeshUsageFlags);
}

// --- Queries ---

const uint16_t* Mesh::GetSubMeshBuffer16(uint32_t index) const
{
    // An empty sub-mesh may start exactly at the end of the buffer, and the buffer may have been
    // dropped after an upload. Both give null, so callers have to test the result. The index
    // itself is not checked.
    if (m_IndexBuffer.empty() || m_SubMeshes[index].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[index].firstByte);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& s : m_SubMeshes)
    {
        // Quads count as two triangles each: 8 indices give 8 / 4 * 2 = 4. Strips lose the indices
        // that only start them, and the tests before the subtraction keep a short strip from
        // wrapping around to a huge unsigned count.
        switch (s.topology)
        {
            case kMeshTopologyTriangles: count += s.indexCount / 3; break;
            case kMeshTopologyTriangleStrip: count += s.indexCount >= 2 ? s.indexCount - 2 : 0; break;
            case kMeshTopologyQuads: count += s.indexCount / 4 * 2; break;
            case kMeshTopologyLines: count += s.indexCount / 2; break;
            case kMeshTopologyLineStrip: count += s.indexCount >= 1 ? s.indexCount - 1 : 0; break;
            case kMeshTopologyPoints: count += s.indexCount; break;
            default: break;
        }
    }
    return count;
}

uint32_t Mesh::GetTriangleCount() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& s = m_SubMeshes[i];
        if (s.topology == kMeshTopologyTriangles)
            count += s.indexCount / 3;
        else if (s.topology == kMeshTopologyTriangleStrip)
        {
            // Strip triangles with a repeated index are degenerate and do not count.
            const uint16_t* strip = GetSubMeshBuffer16(i);
            // The strip 0 1 2 2 3 has three windows: 0 1 2 counts, while 1 2 2 and 2 2 3 repeat an
            // index and do not. Writing k + 2 on the left avoids an unsigned underflow for strips
            // of fewer than two indices. Without CPU indices a strip adds nothing.
            for (uint32_t k = 0; strip != nullptr && k + 2 < s.indexCount; ++k)
            {
                const uint16_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
                if (a != b && a != c && b != c)
                    ++count;
            }
        }
    }
    return count;
}

bool Mesh::FitsDynamicBatchLimit() const
{
    // The limit holds for each sub-mesh by itself, not for their sum. It relies on the vertexCount
    // that ValidateSubMeshes derives from the indices.
    for (const SubMesh& s : m_SubMeshes)
    {
        if (s.vertexCount > 300)
            return false;
    }
    return true;
}

const VertexChannelsLayout& Mesh::GetChannelsLayout() const
{
    if (!GetGraphicsCaps().supportsHalfFloatVertex)
        return kVertexChannelsFloat;
    return GetVertexChannelsLayout(m_StreamCompression);
}

const VertexStreamsLayout& Mesh::GetStreamsLayout() const
{
    // Skinned or shaped meshes use a different stream split, so adding or removing a skin can
    // change the answer. The vertex data keeps its old arrangement until ResizeVertices runs with
    // the new layout.
    return !m_Skin.empty() || !m_Shapes.channels.empty() ? kVertexStreamsSkinned : kVertexStreamsSingle;
}

// --- Change tracking and notification ---

void Mesh::SetChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    // Collision shapes and bone boxes are derived from positions and triangles, so a change of
    // colours or uvs alone leaves them valid.
    if ((changedChannels & VertexChannelBit(kVertexChannelVertex)) != 0 || indicesChanged)
    {
        m_PhysicsShapeCache.MarkDirtyIfCooked();
        m_CachedBonesAABB.clear();
    }
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::NotifyObjectUsers(const MessageDescriptor& message)
{
    MessageData data;
    data.SetObject(this, ClassID_Mesh);
    // The next node is read first: a receiver may leave the list.
    for (MeshUserNode* node = m_ObjectUsers.next; node != nullptr;)
    {
        // As in NotifyObjectUsers, next is read before the call, because OnMeshNotify and message
        // receivers may unlink their own node. Unlinking the node that follows is not covered by
        // this.
        MeshUserNode* next = node->next;
        if (node->owner != nullptr)
            SendMessageToObject(*node->owner, message, data);
        node = next;
    }
}

void Mesh::NotifyIntermediateUsers(int mode)
{
    for (MeshUserNode* node = m_IntermediateUsers.next; node != nullptr;)
    {
        MeshUserNode* next = node->next;
        if (node->intermediate != nullptr)
            node->intermediate->OnMeshNotify(mode);
        node = next;
    }
}

void Mesh::AddObjectUser(MeshUserNode& node)
{
    // A node sits in at most one list, so it leaves its old one first; this also makes adding the
    // same node twice harmless. New nodes go directly behind the head, and the latest user is
    // therefore notified first.
    node.Unlink();
    node.previous = &m_ObjectUsers;
    node.next = m_ObjectUsers.next;
    if (node.next != nullptr)
        node.next->previous = &node;
    m_ObjectUsers.next = &node;
}

void Mesh::AddIntermediateUser(IntermediateMeshUser& user)
{
    MeshUserNode& node = user.GetMeshNode();
    node.Unlink();
    node.previous = &m_IntermediateUsers;
    node.next = m_IntermediateUsers.next;
    if (node.next != nullptr)
        node.next->previous = &node;
    m_IntermediateUsers.next = &node;
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(IntermediateMeshUser::kMeshBoundsChanged);
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

AABB Mesh::ComputeSubMeshBounds(const SubMesh& subMesh) const
{
    const uint8_t* positions = m_VertexData.GetChannelPointer(kVertexChannelVertex);
    // The sum is done in 64 bits because firstByte plus twice indexCount can exceed 32 bits and
    // would then seem to fit. Anything that cannot be measured yields the zero box.
    if (subMesh.indexCount == 0 || positions == nullptr ||
        (uint64_t)subMesh.firstByte + 2ull * subMesh.indexCount > m_IndexBuffer.size())
        return AABB::zero;
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelVertex);
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + subMesh.firstByte);
    MinMaxAABB box;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        // Indices beyond the vertices are skipped rather than read. If none is left the box was
        // never grown, and the zero box is returned in its place.
        if (indices[i] < vertexCount)
            box.Encapsulate(*reinterpret_cast<const Vector3f*>(positions + (size_t)stride * indices[i]));
    }
    return box.IsValid() ? AABB(box) : AABB::zero;
}

void Mesh::RecalculateBounds()
{
    const uint8_t* positions = m_VertexData.GetChannelPointer(kVertexChannelVertex);
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    // Without vertices the box is zero. With vertices but no position data in CPU memory,
    // m_LocalAABB keeps its value, as there is nothing to measure it from.
    if (vertexCount == 0)
        m_LocalAABB = AABB::zero;
    else if (positions != nullptr)
    {
        const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelVertex);
        MinMaxAABB box;
        for (uint32_t i = 0; i < vertexCount; ++i)
            box.Encapsulate(*reinterpret_cast<const Vector3f*>(positions + (size_t)stride * i));
        // Each fully applied shape, not their combinations.
        for (const BlendShapeVertex& v : m_Shapes.vertices)
        {
            // A shape vertex stores an offset from the base position, hence the addition. Entries
            // that name a vertex the mesh lacks are passed over.
            if (v.index < vertexCount)
                box.Encapsulate(*reinterpret_cast<const Vector3f*>(positions + (size_t)stride * v.index) + v.vertex);
        }
        m_LocalAABB = AABB(box);
    }
    for (SubMesh& s : m_SubMeshes)
        s.localAABB = ComputeSubMeshBounds(s);
    NotifyBoundsChanged();
}

void Mesh::SetSubMeshBounds(uint32_t index, const AABB& bounds)
{
    m_SubMeshes[index].localAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(uint32_t index)
{
    m_SubMeshes[index].localAABB = ComputeSubMeshBounds(m_SubMeshes[index]);
    NotifyBoundsChanged();
}

// --- Vertex layout ---

uint32_t Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, const VertexStreamsLayout& streams,
                              const VertexChannelsLayout& channelsLayout)
{
    // The mask is taken before the resize, so the return value can name the channels that were
    // added. Those are what the caller still has to fill, for example with InitNewVertexChannels.
    // Zero means that nothing was added, be it because the data already conformed, only the count
    // or layout changed, or the resize failed.
    const uint32_t before = m_VertexData.GetChannelMask();
    if (vertexCount == m_VertexData.GetVertexCount() && channels == before &&
        m_VertexData.ConformsToStreamsLayout(streams) && m_VertexData.ConformsToChannelsLayout(channelsLayout))
        return 0;
    WaitForDeviceReads();
    if (!m_VertexData.Resize(vertexCount, channels, streams, channelsLayout))
        return 0;
    // A skin holds one influence per vertex, so it follows the new vertex count. Added vertices
    // get zero weights and bone 0. A mesh without a skin stays without one.
    if (!m_Skin.empty())
    {
        BoneInfluence none = {};
        m_Skin.resize_initialized(vertexCount, none);
    }
    return m_VertexData.GetChannelMask() & ~before;
}

uint32_t Mesh::FormatVertices(uint32_t channels)
{
    return ResizeVertices(m_VertexData.GetVertexCount(), channels, GetStreamsLayout(), GetChannelsLayout());
}

void Mesh::ApplyLayouts()
{
    // Asking for the present count and channels changes only the arrangement in memory, and costs
    // nothing when that already matches.
    ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask(), GetStreamsLayout(),
                   GetChannelsLayout());
    SyncColorByteOrder();
}

void Mesh::Clear(bool keepVertexLayout)
{
    WaitForDeviceReads();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_IndexBuffer.clear();
    // The mask is read before the vertices go, because the dirty call at the end needs to know
    // which channels have changed.
    const uint32_t channels = m_VertexData.GetChannelMask();
    if (m_VertexData.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
            ResizeVertices(0, channels, GetStreamsLayout(), GetChannelsLayout());
        else
            m_VertexData.Clear();
    }
    m_Skin.clear();
    // With no colours left there is nothing in exchanged order, so the flag returns to its
    // starting value.
    m_ColorsSwizzled = false;
    ClearSkinCache();
    SetChannelsDirty(channels, true);
}

void Mesh::SyncColorByteOrder()
{
    const bool wanted = DeviceWantsSwappedColors();
    // Exchanging twice restores the original bytes, so the flag must always tell the order the
    // colours are in now. This test keeps repeated calls from undoing each other.
    if (m_ColorsSwizzled == wanted)
        return;
    uint8_t* colors = m_VertexData.GetChannelPointer(kVertexChannelColor);
    if (colors != nullptr)
    {
        const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
        for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
        {
            uint8_t* c = colors + (size_t)stride * i;
            const uint8_t r = c[0];
            c[0] = c[2];
            c[2] = r;
        }
    }
    m_ColorsSwizzled = wanted;
}

// Checks each sub-mesh against the index and vertex data and empties those that fail, so that
// drawing can use the ranges without testing them again. The remaining sub-meshes keep their
// positions in the list. Both the index buffer and the vertices must be in place before the call.
bool Mesh::ValidateSubMeshes()
{
    bool valid = true;
    const size_t size = m_IndexBuffer.size();
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    for (uint32_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        SubMesh& s = m_SubMeshes[i];
        const char* fault = nullptr;
        // Indices are 16 bits wide, so an odd start is refused as well. The end is computed in 64
        // bits so that a huge stored count cannot wrap round and pass.
        if ((s.firstByte & 1) != 0 || (uint64_t)s.firstByte + 2ull * s.indexCount > size)
            fault = "its index range lies outside the index buffer";
        else if (s.topology < kMeshTopologyTriangles || s.topology > kMeshTopologyPoints)
            fault = "its topology is not known";
        else
        {
            // One pass gives both the check and the drawn vertex range.
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + s.firstByte);
            uint32_t lowest = 0, highest = 0;
            // When no index range is found there is nothing to draw, which is valid: the vertex
            // range is set to empty and no error is logged.
            if (!GetIndexRange16(indices, s.indexCount, lowest, highest))
            {
                s.firstVertex = 0;
                s.vertexCount = 0;
                continue;
            }
            if (highest >= vertexCount)
                fault = "it names vertices the mesh does not have";
            else
            {
                // The drawn vertex range must match the indices, whatever was stored.
                s.firstVertex = lowest;
                // Indices running from 4 to 9 give firstVertex 4 and vertexCount 6, including
                // vertices in between that no index names.
                s.vertexCount = highest - lowest + 1;
                continue;
            }
        }
        if (fault != nullptr)
        {
            ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s': sub-mesh %u is emptied because %s", GetName(), i, fault);
            // The start is kept within the buffer and made even. With 12 bytes of indices, a start
            // of 7 becomes 6 and a start of 40 becomes 12. The reset also returns topology and
            // bounds to their defaults.
            const uint32_t first = (uint32_t)((s.firstByte < size ? s.firstByte : size) & ~size_t(1));
            s = SubMesh();
            s.firstByte = first;
            valid = false;
        }
    }
    return valid;
}

bool Mesh::SetIndexBufferAndSubMeshes(const uint8_t* indexBytes, uint32_t byteCount, const SubMesh* subMeshes,
                                      uint32_t subMeshCount)
{
    // Both arrays are replaced before validation, since the ranges only make sense against the new
    // buffer. A false result does not undo the change: the faulty sub-meshes are empty, the others
    // are in use, and users are notified either way.
    WaitForDeviceReads();
    m_IndexBuffer.assign(indexBytes, indexBytes + byteCount);
    m_SubMeshes.assign(subMeshes, subMeshes + subMeshCount);
    const bool valid = ValidateSubMeshes();
    SetChannelsDirty(0, true);
    return valid;
}

// --- Skin ---

bool Mesh::SetBoneWeights(const BoneInfluence* influences, uint32_t count)
{
    WaitForDeviceReads();
    ClearSkinCache();
    // The skin needs exactly one entry per vertex, so vertices have to be set first. On a mismatch
    // the old skin stays, and its cleared caches are simply rebuilt when next asked for. A count
    // of 0 removes the skin.
    if (count > 0 && count != m_VertexData.GetVertexCount())
    {
        ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return false;
    }
    if (count > 0)
    {
        m_Skin.assign(influences, influences + count);
        NotifyObjectUsers(kOnDidModifyMesh);
    }
    else
        m_Skin.clear();
    // Having a skin or not decides the stream layout, so the vertices are rearranged only after
    // m_Skin has its new content.
    ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask(), GetStreamsLayout(),
                   GetChannelsLayout());
    SyncColorByteOrder();
    return true;
}

// Returns the skin in the form for 4, 2 or 1 bones per vertex, and null for other counts or
// without a skin. The 4-bone form is m_Skin itself; the smaller ones are built once and kept until
// ClearSkinCache. The pointer belongs to the mesh and must not be used after the skin changes.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    if (bonesPerVertex == 1)
    {
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    }
    if (bonesPerVertex == 2)
    {
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& b = m_Skin[i];
                const float sum = b.weight[0] + b.weight[1];
                BoneInfluence2& out = m_CachedSkin2[i];
                // Without weight in the first two slots the vertex follows its first bone alone.
                out.weight[0] = sum != 0.0f ? b.weight[0] / sum : 1.0f;
                // Dropping two slots leaves weights that may not add up to 1, so they are scaled
                // again: 0.5 and 0.25 become about 0.67 and 0.33.
                out.weight[1] = sum != 0.0f ? b.weight[1] / sum : 0.0f;
                out.boneIndex[0] = b.boneIndex[0];
                out.boneIndex[1] = b.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    }
    return nullptr;
}

int32_t Mesh::GetMaxBoneIndex()
{
    // The value -1 marks the pair as not computed. Since highest starts at 0, a computed maximum
    // is never -1, even for an empty skin. All four slots count, whatever their weight.
    if (m_MaxBoneIndex == -1)
    {
        int32_t highest = 0, lowest = 0;
        for (const BoneInfluence& b : m_Skin)
        {
            for (int k = 0; k < 4; ++k)
            {
                highest = b.boneIndex[k] > highest ? b.boneIndex[k] : highest;
                lowest = b.boneIndex[k] < lowest ? b.boneIndex[k] : lowest;
            }
        }
        m_MaxBoneIndex = highest;
        m_MinBoneIndex = lowest;
    }
    return m_MaxBoneIndex;
}

int32_t Mesh::GetMinBoneIndex()
{
    // Both limits come from the same scan; this call makes sure that it has run.
    GetMaxBoneIndex();
    return m_MinBoneIndex;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const size_t bones = m_BindPose.size();
    // The cache counts as filled when it has one box per bind pose, which is why clearing it is
    // enough to force a rebuild.
    if (m_CachedBonesAABB.size() == bones)
        return m_CachedBonesAABB;
    m_CachedBonesAABB.resize_initialized(bones, MinMaxAABB());
    const uint8_t* positions = m_VertexData.GetChannelPointer(kVertexChannelVertex);
    if (m_Skin.empty() || bones == 0 || positions == nullptr)
        return m_CachedBonesAABB;
    const uint32_t stride = m_VertexData.GetChannelStride(kVertexChannelVertex);
    // The smaller of the two counts is used, so neither the positions nor the skin is read past
    // its end.
    const uint32_t count = m_VertexData.GetVertexCount() < m_Skin.size() ? m_VertexData.GetVertexCount() : (uint32_t)m_Skin.size();
    // Per vertex: the box of the base position and each shape's position.
    dynamic_array<MinMaxAABB> vertexBoxes(kMemTempAlloc);
    vertexBoxes.resize_initialized(count, MinMaxAABB());
    for (uint32_t i = 0; i < count; ++i)
        vertexBoxes[i].Encapsulate(*reinterpret_cast<const Vector3f*>(positions + (size_t)stride * i));
    const bool withShapes = !m_Shapes.vertices.empty();
    for (const BlendShapeVertex& v : m_Shapes.vertices)
    {
        if (v.index < count)
            vertexBoxes[v.index].Encapsulate(*reinterpret_cast<const Vector3f*>(positions + (size_t)stride * v.index) + v.vertex);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoneInfluence& b = m_Skin[i];
        for (int k = 0; k < 4; ++k)
        {
            // Slots without weight do not move the vertex, and bones without a bind pose have no
            // box to grow. The negated test rejects a NaN weight too. A bone that no vertex
            // follows keeps its initial, never grown box.
            if (!(b.weight[k] > 0.0f) || b.boneIndex[k] < 0 || (size_t)b.boneIndex[k] >= bones)
                continue;
            const Matrix4x4f& pose = m_BindPose[b.boneIndex[k]];
            MinMaxAABB& box = m_CachedBonesAABB[b.boneIndex[k]];
            if (withShapes)
            {
                box.Encapsulate(pose.MultiplyPoint3(vertexBoxes[i].GetMin()));
                box.Encapsulate(pose.MultiplyPoint3(vertexBoxes[i].GetMax()));
            }
            else
                box.Encapsulate(pose.MultiplyPoint3(*reinterpret_cast<const Vector3f*>(positions + (size_t)stride * i)));
        }
    }
    return m_CachedBonesAABB;
}

void Mesh::ClearSkinCache()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

void Mesh::AddWhiteColorChannel(uint32_t wantedChannels)
{
    const uint32_t color = 1u << kVertexChannelColor;
    // Nothing is done when colours are not wanted, already exist, or there are no vertices in CPU
    // memory to extend.
    if ((wantedChannels & color) == 0 || m_VertexData.HasChannel(kVertexChannelColor) ||
        m_VertexData.GetVertexCount() == 0 || m_VertexData.GetDataPtr() == nullptr)
        return;
    WaitForDeviceReads();
    // FormatVertices reports the channels it added. If colour is not among them the resize did not
    // succeed, and there is no new channel to fill.
    if ((FormatVertices(m_VertexData.GetChannelMask() | color) & color) == 0)
        return;
    InitNewVertexChannels(0, m_VertexData.GetVertexCount(), color);
    SetChannelsDirty(color, false);
}

void Mesh::SetBindposes(const Matrix4x4f* poses, uint32_t count)
{
    m_BindPose.assign(poses, poses + count);
}

// --- Blend shapes ---

void Mesh::SetBlendShapes(const BlendShapeData& shapes)
{
    WaitForDeviceReads();
    // The own data is emptied before copying, so the argument must not be this mesh's m_Shapes.
    m_Shapes.Clear();
    m_Shapes.vertices = shapes.vertices;
    m_Shapes.shapes = shapes.shapes;
    m_Shapes.fullWeights = shapes.fullWeights;
    for (const MeshBlendShapeChannel& c : shapes.channels)
        m_Shapes.AddChannel(c.name.c_str(), c.frameIndex, c.frameCount);
    // The vertex count is part of this check, so the vertices the shapes refer to should be set
    // beforehand.
    ValidateBlendShapeData(m_Shapes, m_VertexData.GetVertexCount(), GetInstanceID());
    NotifyObjectUsers(kOnDidModifyMesh);
}

// --- Device buffer ---

VBO* Mesh::GetDeviceBuffer(uint32_t wantedChannels)
{
    if (wantedChannels == 0)
        wantedChannels = VertexChannelBit(kVertexChannelVertex);
    // A mesh whose CPU vertices are gone draws from its buffer as it is.
    if (m_IsReadable || m_KeepVertices || m_VBO == nullptr)
    {
        if (m_IsDynamic && m_VBO != nullptr && m_VBO->VertexDataLost())
            m_VerticesDirty = true;
        // An upload happens only if a wanted channel is not in the buffer yet or something has
        // changed since the last one. The result can still be null, because a mesh without indices
        // gets no buffer.
        if ((wantedChannels & ~m_ChannelsInVBO) != 0 || m_VerticesDirty || m_IndicesDirty)
            UpdateDeviceBuffer(wantedChannels);
    }
    return m_VBO;
}

void Mesh::UpdateDeviceBuffer(uint32_t wantedChannels)
{
    GfxDevice& device = GetGfxDevice();
    // Without indices nothing can be drawn, so an existing buffer is given up. Marking everything
    // dirty makes the next call with indices upload it all again.
    if (m_IndexBuffer.empty())
    {
        if (m_VBO != nullptr)
        {
            device.DeleteVBO(m_VBO);
            m_VBO = nullptr;
        }
        m_ChannelsInVBO = 0;
        m_VerticesDirty = true;
        m_IndicesDirty = true;
        return;
    }
    if (m_VBO == nullptr)
    {
        m_VBO = device.CreateVBO();
        m_VBO->SetHideFromRuntimeStats(m_DeviceBufferFlag);
    }
    // Channels accumulate: if the buffer was filled for position and uv and a drawer now wants
    // colour, all three are uploaded. Replacing the set instead would make two drawers with
    // different needs force an upload at every switch.
    const uint32_t channels = wantedChannels | m_ChannelsInVBO;
    const bool uploadVertices = m_VerticesDirty || channels != m_ChannelsInVBO;
    VertexUploadData vertices;
    if (uploadVertices)
    {
        if (m_IsDynamic)
            m_VBO->SetStreamUsage(0, kStreamModeDynamic);
        FillVertexBufferData(vertices, channels);
    }
    IndexUploadData indices;
    if (m_IndicesDirty)
    {
        if (m_IsDynamic)
            m_VBO->SetIndexUsageDynamic(true);
        FillIndexBufferData(indices);
    }
    // Both at once (a first upload) let the device keep them in one buffer.
    if (uploadVertices && m_IndicesDirty)
        m_VBO->UpdateVertexAndIndexData(vertices, indices);
    else if (uploadVertices)
        m_VBO->UpdateVertexData(vertices);
    else if (m_IndicesDirty)
        m_VBO->UpdateIndexData(indices);
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    // This records what was asked for, including channels the mesh does not have. Otherwise a
    // drawer that wants a missing channel would cause an upload on every GetDeviceBuffer call.
    m_ChannelsInVBO = channels;
}

// Describes the vertices for an upload without copying them: the result refers to the mesh's own
// data and is meant for immediate use. It is not const because it may add a colour channel to the
// mesh itself.
void Mesh::FillVertexBufferData(VertexUploadData& out, uint32_t wantedChannels)
{
    if ((wantedChannels & VertexChannelBit(kVertexChannelColor)) != 0 && m_VertexData.GetDataPtr() != nullptr &&
        !m_VertexData.HasChannel(kVertexChannelColor))
    {
        // Drawers that read colours get opaque white.
        ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | VertexChannelBit(kVertexChannelColor),
                       GetStreamsLayout(), GetChannelsLayout());
        InitNewVertexChannels(0, m_VertexData.GetVertexCount(), VertexChannelBit(kVertexChannelColor));
    }
    // The description is taken after the colour channel was added, as the resize can move the data
    // and change the streams.
    out = m_VertexData.GetUploadData();
    ChannelInfo& uv1 = out.channels[kVertexChannelTexCoord1];
    const ChannelInfo& uv0 = out.channels[kVertexChannelTexCoord0];
    if (uv1.dimension == 0 && uv0.dimension != 0)
    {
        // The device reads the first uv set as the second.
        uv1 = uv0;
        // The second uv set now names the same bytes as the first, so its stream has to list that
        // channel too. Only the description changes, not the mesh.
        out.streams[uv0.stream].channelMask |= VertexChannelBit(kVertexChannelTexCoord1);
    }
}

void Mesh::FillIndexBufferData(IndexUploadData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    out.indexCount = (uint32_t)(m_IndexBuffer.size() / 2);
    // One bit per topology in use: sub-meshes with topology values 0 and 2 give 1 | 4 = 5. Empty
    // sub-meshes add their bit as well.
    out.primitiveKindMask = 0;
    for (const SubMesh& s : m_SubMeshes)
        out.primitiveKindMask |= 1u << s.topology;
}

// Fills a buffer owned by the caller. The mesh's own buffer, its dirty flags and m_ChannelsInVBO
// stay as they are, so this does not count as an upload for GetDeviceBuffer. False means that
// there were no indices and vbo was not touched.
bool Mesh::UploadToBuffer(uint32_t wantedChannels, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexUploadData vertices;
    FillVertexBufferData(vertices, wantedChannels);
    IndexUploadData indices;
    FillIndexBufferData(indices);
    vbo.UpdateVertexData(vertices);
    vbo.UpdateIndexData(indices);
    return true;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // This only ever takes readability away; passing false does not give it back.
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    // The layout is settled before the upload, so that the buffer receives the final arrangement
    // and colour order.
    ApplyLayouts();
    uint32_t wanted = m_VertexData.GetChannelMask();
    // A skinned mesh keeps its CPU data even when it is not readable, and it is not uploaded here
    // either.
    const bool dropsCPUData = !m_IsReadable && m_Skin.empty();
    // The CPU data is about to go: the buffer gets a colour channel while it still can.
    if (dropsCPUData && !m_KeepVertices)
        wanted |= VertexChannelBit(kVertexChannelColor);
    if (m_Skin.empty())
        UpdateDeviceBuffer(wanted);
    if (!dropsCPUData)
        return;
    // This player's buffers never read the mesh's CPU copies after an upload.
    if (!m_KeepVertices && m_VBO != nullptr)
    {
        WaitForDeviceReads();
        m_VertexData.FreeData();
        m_VBO->FreeCpuCopy();
    }
    if (!m_KeepIndices && m_VBO != nullptr)
    {
        WaitForDeviceReads();
        m_IndexBuffer.clear();
    }
}

// Call this before changing or freeing memory that the device may be reading. The flag is dropped
// after the wait, so further calls cost nothing until a new fence is set.
void Mesh::WaitForDeviceReads()
{
    if (!m_WaitOnCPUFence)
        return;
    GetGfxDevice().WaitOnCpuFence(m_CurrentCPUFence);
    m_WaitOnCPUFence = false;
}

void Mesh::ReleaseDeviceBuffer()
{
    if (m_VBO != nullptr)
    {
        WaitForDeviceReads();
        GetGfxDevice().DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    // With the buffer gone no channel is on the device, and both dirty flags make the next
    // GetDeviceBuffer fill a new one completely. The CPU data is untouched.
    m_ChannelsInVBO = 0;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    m_WaitOnCPUFence = false;
}

void Mesh::RestoreAfterDeviceReset()
{
    // With CPU data at hand it is enough to mark everything stale, and the next draw uploads it. A
    // mesh that dropped its copies has to be read from its asset file again, if there is a file
    // manager.
    if (m_IsReadable || m_VertexData.GetDataPtr() != nullptr)
    {
        m_ChannelsInVBO = 0;
        m_VerticesDirty = true;
        m_IndicesDirty = true;
    }
    else if (AssetFileManager* files = GetAssetFileManagerPtr())
        files->ReloadFromDisk(this);
    SyncColorByteOrder();
}

void Mesh::ReleaseAllDeviceBuffers()
{
    // Meant to be paired with RestoreAllAfterDeviceReset: buffers are released before the device
    // is reset and marked for refilling afterwards. The list is gathered first and then walked.
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Mesh, &meshes, false);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->ReleaseDeviceBuffer();
}

void Mesh::RestoreAllAfterDeviceReset()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Mesh, &meshes, false);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->RestoreAfterDeviceReset();
}

// Gives a filter a mesh that it may change on its own. m_Owner holds the instance ID of the filter
// a mesh was made for, so a second call with the result returns the same mesh instead of copying
// it again.
Mesh* Mesh::InstantiateForFilter(Mesh* shared, Object& filter)
{
    const int32_t filterID = filter.GetInstanceID();
    if (shared != nullptr && shared->m_Owner == filterID)
        return shared;
    // This only logs an error; the mesh is still created.
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          filterID);
    if (shared != nullptr && shared->m_VertexData.GetDataPtr() == nullptr)
    {
        // Nothing to copy: the shared mesh itself becomes the filter's.
        shared->Reset();
        shared->SetName(filter.GetName());
        shared->m_Owner = filterID;
        shared->PostLoad(kPostLoadCreated);
        return shared;
    }
    Mesh* mesh = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
    // Without a shared mesh the filter gets an empty one under its own name, and PostLoad gives it
    // its identifier.
    if (shared == nullptr)
    {
        mesh->Reset();
        mesh->SetName(filter.GetName());
        mesh->m_Owner = filterID;
        mesh->PostLoad(kPostLoadCreated);
        return mesh;
    }
    CopySerialized(*shared, *mesh);
    const std::string name = std::string(shared->GetName()) + " Instance";
    // The name and the owner are set after the copy, so that values copied from the shared mesh
    // cannot replace them.
    mesh->SetName(name.c_str());
    mesh->m_Owner = filterID;
    return mesh;
}
