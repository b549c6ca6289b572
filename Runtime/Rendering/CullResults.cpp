/*
 * Manages the memory behind a camera's culling results: index lists sized to the node lists and,
 * with occlusion data, a visibility object. That object writes its visible objects straight into
 * the buffer of list 0, so the two share storage that only the list owns. The visibility object is
 * therefore destroyed first and the lists are freed after it.
 */
#include "Runtime/Rendering/CullResults.h"

#include "Runtime/Foundation/MemoryManager.h"

CullResults::CullResults()
{
    parameters.worldToClip.SetIdentity();
    // Points back at this object, so the address must stay valid while the parameters are in use;
    // copying is disabled in the class.
    parameters.cullResults = this;
}

CullResults::~CullResults()
{
    DestroyCullingOutputVisibility(output);
    FreeCullingOutputLists(output);
    // Released as raw memory without running a destructor, so it has to come from kMemTempAlloc.
    if (shadowCullData != nullptr)
        KAVRA_FREE(kMemTempAlloc, shadowCullData);
    shadowCullData = nullptr;
}

// Treats a negative count as zero and then holds no buffer. An earlier buffer is not freed, so the
// list must be empty on entry. A count of 100 reserves 400 bytes on a 16-byte boundary.
void AllocateIndexList(IndexList& list, int32_t count)
{
    list.size = 0;
    list.capacity = count > 0 ? count : 0;
    list.indices = count > 0 ? static_cast<int32_t*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(int32_t) * (size_t)count, 16))
                             : nullptr;
}

void FreeIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        KAVRA_FREE(kMemTempAlloc, list.indices);
    // Resetting the list makes a second call do nothing.
    list = IndexList();
}

void AllocateCullingOutputLists(const NodeList (&nodeLists)[kCullingNodeListCount], CullingOutput& output)
{
    for (int i = 0; i < kCullingNodeListCount; ++i)
        AllocateIndexList(output.lists[i], nodeLists[i].count);
}

void FreeCullingOutputLists(CullingOutput& output)
{
    for (IndexList& list : output.lists)
        FreeIndexList(list);
}

void CreateCullingOutput(CullingOutput& output, const OcclusionData* data,
                         const NodeList (&nodeLists)[kCullingNodeListCount])
{
    AllocateCullingOutputLists(nodeLists, output);
    output.visibility = nullptr;
    if (data == nullptr)
        return;
    OcclusionKit& kit = GetOcclusionKit();
    const int32_t clusterCount = kit.GetClusterCount(data) > 0 ? kit.GetClusterCount(data) : 0;
    int32_t* clusters = clusterCount > 0
                            ? static_cast<int32_t*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(int32_t) * (size_t)clusterCount, 16))
                            : nullptr;
    OcclusionIndexList* objectList = KAVRA_NEW(OcclusionIndexList, kMemTempAlloc)();
    // Wraps the static list's buffer without copying it, starting at size 0 and limited to that
    // list's capacity.
    objectList->Set(output.lists[kStaticSceneNodes].indices, output.lists[kStaticSceneNodes].capacity, 0);
    void* bufferBlock = KAVRA_MALLOC_ALIGNED(kMemTempAlloc, kOcclusionBufferBlockSize, 16);
    OcclusionIndexList* clusterList = KAVRA_NEW(OcclusionIndexList, kMemTempAlloc)();
    clusterList->Set(clusters, clusterCount, 0);
    OcclusionVisibility* visibility = KAVRA_NEW(OcclusionVisibility, kMemTempAlloc)();
    visibility->objects = objectList;
    // DestroyCullingOutputVisibility frees the pointer returned here and not bufferBlock, so it
    // relies on both being the same address.
    visibility->occlusionBuffer = kit.CreateOcclusionBuffer(bufferBlock);
    visibility->clusters = clusterList;
    output.visibility = visibility;
}

void DestroyCullingOutputVisibility(CullingOutput& output)
{
    OcclusionVisibility* visibility = output.visibility;
    if (visibility == nullptr)
        return;
    // This buffer was allocated for the clusters alone, so it is freed here, before the wrapper
    // that points to it.
    if (visibility->clusters != nullptr && visibility->clusters->buffer != nullptr)
        KAVRA_FREE(kMemTempAlloc, visibility->clusters->buffer);
    // Only the wrapper is deleted; its indices belong to list 0 and go with
    // FreeCullingOutputLists.
    if (visibility->objects != nullptr)
        KAVRA_DELETE(visibility->objects, kMemTempAlloc);
    if (visibility->occlusionBuffer != nullptr)
        KAVRA_FREE(kMemTempAlloc, visibility->occlusionBuffer);
    if (visibility->clusters != nullptr)
        KAVRA_DELETE(visibility->clusters, kMemTempAlloc);
    KAVRA_DELETE(visibility, kMemTempAlloc);
    // Cleared so that a repeated call returns early.
    output.visibility = nullptr;
}
