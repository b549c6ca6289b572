#pragma once
// Renderers on game objects for the scene registry and culling tests: the environment starts the
// object model with the rendering and lighting modules' class callbacks (the scene settings class
// makes the registry), a test renderer with settable local bounds, a behaviour that records the
// visibility messages and runs a handler for each, and a deterministic occlusion kit.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "OcclusionKit/OcclusionKit.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Support/TestGameObjects.h"

inline constexpr float kPi = 3.14159265f;

// The linear colour space as the player settings store it.
inline int32_t LinearSpace()
{
    return kLinearColorSpace;
}

// The device's current value of a built-in vector parameter (zero when the name is none).
inline Vector4f BuiltinVector(const char* name)
{
    int number = -1;
    EXPECT_TRUE(IsBuiltinVectorParam(name, number)) << name;
    return number >= 0 ? GetGfxDevice().GetBuiltinParamValues().vectors[number] : Vector4f(0, 0, 0, 0);
}

enum LightingTestClassID : int32_t
{
    kTestSceneRendererClassID = 40,
    kVisibilityReceiverClassID = 38,
};

class TestSceneRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestSceneRenderer, Renderer, kTestSceneRendererClassID, false)
public:
    TestSceneRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int32_t, const VertexChannelBindings&) override {}
    void SetLocalBounds(const AABB& bounds)
    {
        localBounds = bounds;
        BoundsChanged();
    }
    AABB localBounds{Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)};

protected:
    AABB ComputeLocalBounds() override { return localBounds; }
};

// Records "OnBecameVisible", "OnBecameInvisible" and "OnWillRenderObject" (as "visible",
// "invisible", "willrender" with its game object's name) into a shared log.
class VisibilityReceiver : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(VisibilityReceiver, Behaviour, kVisibilityReceiverClassID, false)
public:
    VisibilityReceiver(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    uint32_t CalculateSupportedMessages() override { return wantsWillRender ? 0x10 : 0; }

    bool wantsWillRender = false;
    std::function<void()> onVisible;
    std::function<void()> onInvisible;
    std::function<void()> onWillRender;

    static std::vector<std::string>& Log();
};

// A renderer on an active game object at a position, with a receiver, registered by the pending
// pass.
struct SceneObject
{
    GameObject* gameObject = nullptr;
    TestSceneRenderer* renderer = nullptr;
    VisibilityReceiver* receiver = nullptr;
};
SceneObject MakeSceneObject(const char* name, const Vector3f& position, int32_t layer = 0, bool wantsWillRender = false);
void MoveSceneObject(SceneObject& object, const Vector3f& position);

// A camera at the origin looking down -z (60 degrees, aspect 1, near 0.3, far 100) on a game object
// of its own, destroyed with it. Its view is set to the identity explicitly, so its frustum is
// exactly the projection's.
class TestCamera
{
public:
    TestCamera();
    ~TestCamera();
    TestCamera(const TestCamera&) = delete;
    TestCamera& operator=(const TestCamera&) = delete;
    Camera* operator->() const { return m_Camera; }
    Camera& operator*() const { return *m_Camera; }
    // The layer's cull distance (the others keep theirs).
    void SetLayerCullDistance(int layer, float distance);

private:
    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
};
// Culls the camera into fresh results and hands back the game-object names of the visible nodes in
// order.
std::vector<std::string> CullNames(Camera& camera);

// Deterministic occlusion data: object and gate user indices, the visible objects the portal query
// reports, and error 5 on demand.
struct FakeOcclusionData
{
    std::vector<int32_t> objectUserIndices;
    std::vector<int32_t> gateUserIndices;
    std::vector<int32_t> visibleObjects;
    bool failQuery = false;
    int32_t clusterCount = 2;
    // The stored form, when the data came through LoadData.
    std::vector<uint8_t> bytes;
};

class FakeOcclusionKit : public OcclusionKit
{
public:
    // Stored bytes name the entry of loadable to hand out by their first byte; "old" marks it too old.
    OcclusionData* LoadData(const uint8_t* data, size_t size) override
    {
        ++loads;
        if (size == 0 || data[0] >= loadable.size())
            return nullptr;
        FakeOcclusionData& d = *loadable[data[0]];
        d.bytes.assign(data, data + size);
        return AsData(d);
    }
    bool IsOldFormat(const OcclusionData* d) override { return Fake(d).bytes.size() >= 4 && Fake(d).bytes[1] == 'o'; }
    size_t GetDataSize(const OcclusionData* d) override { return Fake(d).bytes.size(); }
    const uint8_t* GetDataBytes(const OcclusionData* d) override { return Fake(d).bytes.data(); }
    void FreeData(OcclusionData*) override { ++frees; }
    int32_t GetObjectCount(const OcclusionData* d) override { return (int32_t)Fake(d).objectUserIndices.size(); }
    int32_t GetGateCount(const OcclusionData* d) override { return (int32_t)Fake(d).gateUserIndices.size(); }
    int32_t GetClusterCount(const OcclusionData* d) override { return Fake(d).clusterCount; }
    int32_t GetObjectUserIndex(const OcclusionData* d, int32_t i) override { return Fake(d).objectUserIndices[i]; }
    int32_t GetGateUserIndex(const OcclusionData* d, int32_t i) override { return Fake(d).gateUserIndices[i]; }
    OcclusionQuery* CreateQuery(void* block, const OcclusionData* d) override
    {
        queryData = &Fake(d);
        return static_cast<OcclusionQuery*>(block);
    }
    void DestroyQuery(OcclusionQuery*) override { queryData = nullptr; }
    void SetGateStates(OcclusionQuery*, uint32_t* words) override { gateWords = words; }
    void SetDebugWord(OcclusionQuery*, int32_t) override {}
    void* CreateOcclusionBuffer(void* block) override { return block; }
    int32_t QueryPortalVisibility(OcclusionQuery*, int32_t, OcclusionVisibility& visibility,
                                  const OcclusionCamera&) override
    {
        ++queries;
        if (queryData == nullptr || queryData->failQuery)
            return kOcclusionQueryFailed;
        int32_t n = 0;
        for (int32_t object : queryData->visibleObjects)
            if (n < visibility.objects->capacity)
                visibility.objects->buffer[n++] = object;
        visibility.objects->SetSize(n);
        return 0;
    }
    bool TestBox(void*, const float*, const float* maxCorner) override { return maxCorner[0] > boxCutX; }
    void QueryLights(OcclusionQuery*, OcclusionIndexList&, const float*, int32_t, const OcclusionIndexList&) override {}
    OcclusionShadowContext* CreateShadowContext(void* block, const OcclusionData*, const OcclusionVisibility&,
                                                const float* direction, const float*, int32_t,
                                                const OcclusionIndexList& visibleDynamic) override
    {
        shadowDirection = Vector3f(direction[0], direction[1], direction[2]);
        shadowVisibleDynamic.assign(visibleDynamic.buffer, visibleDynamic.buffer + visibleDynamic.GetSize());
        return static_cast<OcclusionShadowContext*>(block);
    }
    // The table's casters, plus one index past the baked range that must be dropped.
    void QueryStaticCasters(OcclusionQuery*, OcclusionShadowContext*, OcclusionIndexList& out) override
    {
        int32_t n = 0;
        for (int32_t caster : staticCasters)
            if (n < out.capacity)
                out.buffer[n++] = caster;
        out.SetSize(n);
    }
    // Boxes right of the cut cast.
    void QueryDynamicCasters(OcclusionQuery*, OcclusionShadowContext*, OcclusionIndexList& out, const float* boxes,
                             int32_t count) override
    {
        int32_t n = 0;
        for (int32_t i = 0; i < count && n < out.capacity; ++i)
            if (boxes[i * 6 + 3] > boxCutX)
                out.buffer[n++] = i;
        out.SetSize(n);
    }

    static FakeOcclusionData& Fake(const OcclusionData* d)
    {
        return *const_cast<FakeOcclusionData*>(reinterpret_cast<const FakeOcclusionData*>(d));
    }
    static OcclusionData* AsData(FakeOcclusionData& d) { return reinterpret_cast<OcclusionData*>(&d); }

    std::vector<FakeOcclusionData*> loadable;
    int loads = 0;
    int frees = 0;
    FakeOcclusionData* queryData = nullptr;
    uint32_t* gateWords = nullptr;
    int queries = 0;
    // Dynamic boxes whose maximum x is at or left of this are occluded.
    float boxCutX = -1e30f;
    std::vector<int32_t> staticCasters;
    std::vector<int32_t> shadowVisibleDynamic;
    Vector3f shadowDirection = Vector3f::zero;
};

// A LOD group of two empty levels on a game object of its own, registered (index 1 when it is the
// only one) and forced to the level for every camera. Delete the game object with
// DeleteGameObjectTree.
GameObject* MakeForcedLODGroup(int32_t level);

// Destroys the game objects made by MakeSceneObject (a deque: tests keep references to entries).
void DestroySceneObjects(std::deque<SceneObject>& objects);
void DestroySceneObject(SceneObject& object);
