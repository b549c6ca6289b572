/*
 * Holds the installed occlusion kit as one process-wide pointer and supplies a null kit for when
 * no other is installed. The null kit loads no data, fails portal queries and answers box tests
 * with yes, so it culls nothing. GetOcclusionKit returns what SetOcclusionKit last stored, and
 * that pointer is never null.
 */
#include "OcclusionKit.h"

namespace
{
// No baked data ever loads, so nothing past loading is reached with real data; the rest answers
// "cannot cull" and "may be visible" so a caller that gets this far still culls correctly.
class NullOcclusionKit final : public OcclusionKit
{
public:
    OcclusionData* LoadData(const uint8_t*, size_t) override { return nullptr; }
    bool IsOldFormat(const OcclusionData*) override { return false; }
    size_t GetDataSize(const OcclusionData*) override { return 0; }
    const uint8_t* GetDataBytes(const OcclusionData*) override { return nullptr; }
    void FreeData(OcclusionData*) override {}
    int32_t GetObjectCount(const OcclusionData*) override { return 0; }
    int32_t GetGateCount(const OcclusionData*) override { return 0; }
    int32_t GetClusterCount(const OcclusionData*) override { return 0; }
    int32_t GetObjectUserIndex(const OcclusionData*, int32_t) override { return -1; }
    int32_t GetGateUserIndex(const OcclusionData*, int32_t) override { return -1; }
    // The caller's block itself serves as the handle; nothing is written into it, so it must not
    // be read as a built object.
    OcclusionQuery* CreateQuery(void* block, const OcclusionData*) override { return static_cast<OcclusionQuery*>(block); }
    void DestroyQuery(OcclusionQuery*) override {}
    void SetGateStates(OcclusionQuery*, uint32_t*) override {}
    void SetDebugWord(OcclusionQuery*, int32_t) override {}
    void* CreateOcclusionBuffer(void* block) override { return block; }
    int32_t QueryPortalVisibility(OcclusionQuery*, int32_t, OcclusionVisibility&, const OcclusionCamera&) override
    {
        return kOcclusionQueryFailed;
    }
    bool TestBox(void*, const float*, const float*) override { return true; }
    // Leaving the list as it came keeps every light.
    void QueryLights(OcclusionQuery*, OcclusionIndexList&, const float*, int32_t, const OcclusionIndexList&) override {}
    OcclusionShadowContext* CreateShadowContext(void* block, const OcclusionData*, const OcclusionVisibility&,
                                                const float*, const float*, int32_t, const OcclusionIndexList&) override
    {
        return static_cast<OcclusionShadowContext*>(block);
    }
    void QueryStaticCasters(OcclusionQuery*, OcclusionShadowContext*, OcclusionIndexList& out) override { out.SetSize(0); }
    // Every dynamic box may cast.
    void QueryDynamicCasters(OcclusionQuery*, OcclusionShadowContext*, OcclusionIndexList& out, const float*,
                             int32_t boxCount) override
    {
        int32_t n = 0;
        // Stops at the list's capacity: 10 boxes with room for 4 give the indices 0 to 3.
        for (int32_t i = 0; i < boxCount && i < out.capacity; ++i)
            out.buffer[n++] = i;
        out.SetSize(n);
    }
};

NullOcclusionKit s_NullKit;
OcclusionKit* s_Kit = &s_NullKit;
} // namespace

OcclusionKit& GetOcclusionKit()
{
    return *s_Kit;
}

void SetOcclusionKit(OcclusionKit* kit)
{
    // The kit is neither copied nor owned here, so it must stay alive for as long as it is
    // installed.
    s_Kit = kit != nullptr ? kit : &s_NullKit;
}
