#pragma once
// A camera's culling input and output, made fresh for each camera: the five index lists of the
// culling output, the visible nodes handed to the render loops, the per-renderer light lists and
// the culling parameters. Storage comes from the temporary allocator and lives until the camera
// has rendered.
#include <cstdint>

#include "OcclusionKit/OcclusionKit.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/SceneNode.h"

class RendererBase;
class Shader;

// The node lists culling sees, in this order.
enum CullingNodeList
{
    kStaticSceneNodes = 0,
    kDynamicSceneNodes = 1,
    kFrameIntermediateNodes = 2,
    kCameraIntermediateNodes = 3,
    kTerrainNodes = 4,
    kCullingNodeListCount = 5
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullRadial = 2
};

enum RenderingPath
{
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathDeferredLighting = 2
};

struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
};

struct CullingOutput
{
    IndexList lists[kCullingNodeListCount];
    OcclusionVisibility* visibility = nullptr; // null without occlusion data
};

struct NodeList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

struct CullResults;
class Camera;

// What a camera culls with.
struct CullingOptions
{
    enum
    {
        kCullEvenWhenDisabled = 1,
        kUseOcclusionCulling = 2,
        kPrepareShadowCulling = 4,
    };
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    bool replacementTagSet = false;
    int32_t flags = 0;
    // Handed through to the results unchanged.
    int32_t extraWords[2] = {0, 0};
};

constexpr int32_t kMaxCullingPlanes = 10;

struct CullingParameters
{
    Vector3f lodPosition = Vector3f::zero;
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    float viewportHeight = 0.0f;
    Plane planes[kMaxCullingPlanes] = {};
    int32_t planeCount = 6; // frustum first (left, right, bottom, top, near, far), then extras
    uint32_t cullingMask = 0xffffffffu;
    // Planar mode: the far-plane-parallel plane's distance term per layer. Radial: a radius, 0 none.
    float layerCullDistances[32] = {};
    int32_t layerCullMode = kLayerCullNone;
    bool orthographic = false;
    Vector3f lightDirection = Vector3f::zero;
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f::zero;
    NodeList nodeLists[kCullingNodeListCount];
    const uint8_t* lodMasks = nullptr;
    int32_t lodMaskCount = 0;
    bool useOcclusionCulling = false;
    bool useOcclusionForShadowCasters = false;
    bool useOcclusionForLights = false;
    bool excludeLightmappedShadowCasters = false;
    bool buildPerRendererLightLists = false;
    bool cullLights = false;
    int32_t renderingPath = kRenderPathForward;
    CullResults* cullResults = nullptr;
    // The camera culling for; light culling reads its view (no lights without one).
    const Camera* camera = nullptr;
    const OcclusionData* occlusionData = nullptr;
    int32_t queryDebugWord = 0;
    OcclusionQuery* query = nullptr;
    int32_t queryFlags = 0;
};

// One visible renderer: a copy of its transform data, taken after the last script callback.
struct VisibleNode
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float inverseScale;
    int32_t transformType;
    RendererBase* renderer;
    uint32_t lodFade; // culling sets 0
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    CullingOutput output;
    dynamic_array<VisibleNode> visibleNodes{kMemTempAlloc};
    ActiveLights activeLights;
    // Arrays of numbers take their label in parentheses: braces would make a one-element list.
    // The light step fills these (indices into the active lights of light culling).
    dynamic_array<int32_t> lightIndices = dynamic_array<int32_t>(kMemTempAlloc);
    dynamic_array<int32_t> lightOffsets = dynamic_array<int32_t>(kMemTempAlloc);
    dynamic_array<int32_t> shadowedLights = dynamic_array<int32_t>(kMemDynamicArray);
    CullingParameters parameters;
    dynamic_array<uint8_t> lodMasks = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<float> lodFades = dynamic_array<float>(kMemTempAlloc);
    dynamic_array<SceneNode> terrainNodes{kMemTempAlloc};
    dynamic_array<AABB> terrainBounds{kMemTempAlloc};
    void* shadowCullData = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    bool replacementTagSet = false;
    // Written by the scene's culling from the camera's options and resolved path.
    int32_t extraWords[2] = {0, 0};
    bool occlusionDataPresent = false;
    bool shadowCullingRequested = false;
    bool forwardSingleLightmap = false;
    bool needsForwardPass = true;
    RenderingPath renderingPath = kRenderPathForward;
    // Set by the scene's culling: the visible nodes are this camera's view.
    bool culled = false;
};

// One index buffer of count entries (size 0, capacity count), and its release.
void AllocateIndexList(IndexList& list, int32_t count);
void FreeIndexList(IndexList& list);
// The five index buffers sized to the node lists, without occlusion visibility.
void AllocateCullingOutputLists(const NodeList (&nodeLists)[kCullingNodeListCount], CullingOutput& output);
void FreeCullingOutputLists(CullingOutput& output);
// The index buffers, plus the kit's visibility object over list 0 when occlusion data are given.
void CreateCullingOutput(CullingOutput& output, const OcclusionData* data,
                         const NodeList (&nodeLists)[kCullingNodeListCount]);
// Frees the visibility object and its buffers (nothing without one).
void DestroyCullingOutputVisibility(CullingOutput& output);
