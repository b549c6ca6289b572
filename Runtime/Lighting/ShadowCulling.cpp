/*
 * Finds the renderers whose shadows can reach a camera's view. Per camera, PrepareShadowCulling
 * fills a ShadowCullData block that the later steps only read. Per light, CullShadowCasters sweeps
 * the shadowed frustum towards the light, culls the scene nodes against that volume and filters
 * the lists in place. CollectShadowCasters turns those lists into material draws grouped in one
 * range per renderer, and ComputeCascadeCasterMasks then narrows each range to the cascades it can
 * touch. The steps must run in that order, since each reads what the one before wrote.
 */
#include "Runtime/Lighting/ShadowCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"

namespace
{
// Zero when there are no quality levels, which makes the camera's shadow distance zero as well.
float QualityShadowDistance()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualityLevelCount() > 0 ? quality->GetCurrentShadowDistance() : 0.0f;
}

// Decides both whether a shadow sphere exists and whether the cascade masks test against spheres,
// so the two agree as long as the quality level does not change in between.
bool QualityStableFit()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualityLevelCount() > 0 && quality->GetCurrent().shadowProjection == 1;
}

// A light without a transform counts as sitting at the origin, unrotated, so callers need no check
// of their own.
void LightPositionAndRotation(const Light& light, Vector3f& position, Quaternionf& rotation)
{
    position = Vector3f::zero;
    rotation = Quaternionf::identity();
    GameObject* gameObject = const_cast<Light&>(light).GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
    if (transform != nullptr)
        transform->GetPositionAndRotation(position, rotation);
}

// A zero vector stays zero instead of turning into NaN through a division by zero.
Vector3f Normalized(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f::zero;
}

// Outward clip-space direction of each frustum plane, in the plane order left, right, bottom, top,
// near, far. The sum of three neighbouring axes is a corner of the clip cube: left + bottom + far
// gives (-1, -1, 1).
const Vector3f kClipAxis[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                               Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

// The matrix is column-major, so elements 3, 7, 11 and 15 form the w row. A point whose w is
// almost zero lies at infinity and comes back as the origin, not as a huge or NaN position.
Vector3f ClipToWorld(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const float* m = clipToWorld.m_Data;
    const float w = m[3] * clip.x + m[7] * clip.y + m[11] * clip.z + m[15];
    if (std::fabs(w) <= 1e-7f)
        return Vector3f::zero;
    const Vector3f p(m[0] * clip.x + m[4] * clip.y + m[8] * clip.z + m[12],
                     m[1] * clip.x + m[5] * clip.y + m[9] * clip.z + m[13],
                     m[2] * clip.x + m[6] * clip.y + m[10] * clip.z + m[14]);
    return p / w;
}

// What stays the same for all edges of one caster volume. The fractions slide the near and far
// corners along their rays from the camera: with a projection far of 1000 and a shadow distance of
// 100, a farFraction of 0.1 puts the far corners at depth 100.
struct EdgeContext
{
    const Plane* frustum;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    float nearFraction, farFraction;
    bool directional;
    Vector3f lightVector;
};

// The plane through the frustum edge where planes a and b meet (bounded by plane c) that also
// holds the light's direction or position.
void EmitEdgePlane(const EdgeContext& e, int a, int b, int c, ShadowCasterPlanes& out)
{
    // Leaving a plane out only makes the volume larger, so a full array can let extra casters
    // through but never loses one.
    if (out.count >= kMaxShadowCasterPlanes)
        return;
    // Adding and subtracting the bounding axis gives the two ends of the edge. For left, bottom
    // and far these are (-1, -1, -1) and (-1, -1, 1), the near and far ends of the lower left
    // edge.
    const Vector3f clip[2] = {kClipAxis[a] + kClipAxis[b] - kClipAxis[c], kClipAxis[a] + kClipAxis[b] + kClipAxis[c]};
    Vector3f ends[2];
    for (int k = 0; k < 2; ++k)
    {
        const Vector3f world = ClipToWorld(*e.clipToWorld, clip[k]);
        const float f = clip[k].z < 0.0f ? e.nearFraction : e.farFraction;
        ends[k] = e.cameraPosition + (world - e.cameraPosition) * f;
    }
    Vector3f normal;
    if (e.directional)
    {
        normal = Cross(Normalized(ends[1] - ends[0]), e.lightVector);
        const float length = Magnitude(normal);
        // With a unit light vector this length is the sine of the angle between edge and light. An
        // edge almost parallel to the light spans no stable plane with it.
        if (length < 0.001f)
            return;
        normal = normal / length;
    }
    else
    {
        // Three points define the plane here: both ends of the edge and the light's position.
        normal = Cross(ends[1] - ends[0], e.lightVector - ends[0]);
        const float length = Magnitude(normal);
        // Only ends that collapsed into one point get here: no plane rather than a NaN one.
        if (!(length > 0.0f))
            return;
        normal = normal / length;
    }
    // The cross product's sign depends on the order of the ends. The frustum normals point
    // inwards, so a normal that agrees with the sum of both neighbours keeps the view on the
    // positive side.
    if (Dot(normal, e.frustum[a].normal + e.frustum[b].normal) < 0.0f)
        normal = -normal;
    out.planes[out.count++] = Plane(normal, -Dot(normal, ends[0]));
}
} // namespace

// A field of view of 60 gives 0.4 * (1 - 60 / 180) = 0.267; at 180 the factor is 0.
// CalculateShadowSphere uses it as the share of the shadow distance by which the sphere's centre
// moves forward.
float GetShadowFovFactor(const Camera& camera)
{
    return 0.4f * std::clamp(1.0f - camera.GetFov() / 180.0f, 0.0f, 1.0f);
}

float GetCameraShadowDistance(const Camera& camera)
{
    return std::min(camera.GetFar(), QualityShadowDistance());
}

bool CalculateShadowSphere(const Camera& camera, Vector3f& center, float& radius)
{
    if (!QualityStableFit())
        return false;
    const float d = GetCameraShadowDistance(camera);
    const float m = GetShadowFovFactor(camera);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f forward = Normalized(-cameraToWorld.GetAxisZ());
    center = camera.GetPosition() + forward * (d * m);
    // Offset and radius add up to d, so the sphere's front always touches the shadow distance.
    // With d = 100 and m = 0.267 the centre lies 26.7 ahead and the radius is 73.3.
    radius = (1.0f - m) * d;
    return true;
}

void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                         int32_t replacementTag, bool replacementTagSet, const CullingParameters* parameters,
                         ShadowCullData& out)
{
    memset(static_cast<void*>(&out), 0, sizeof(out));
    out.camera = &camera;
    const Rectf viewport = camera.GetScreenViewportRect(false);
    out.viewportWidth = viewport.width;
    out.viewportHeight = viewport.height;
    const float d = GetCameraShadowDistance(camera);

    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks down its negative z axis.
    Vector3f forward = -cameraToWorld.GetAxisZ();
    const float axisLength = Magnitude(forward);
    out.viewDirection = axisLength > 1e-5f ? forward / axisLength : Vector3f::zero;

    out.cameraPosition = cameraPosition;
    out.shadowDistance = d;
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.shadowDistanceOverProjectionFar = out.projectionFar != 0.0f ? d / out.projectionFar : 0.0f;

    out.cameraViewProjection = camera.GetWorldToClipMatrix();
    // cameraViewProjection keeps the camera's real matrix. Only the culling matrix may be replaced
    // below, and clipToWorld must then be inverted again, because the corners of the edge planes
    // come from it.
    out.cullingViewProjection = out.cameraViewProjection;
    Matrix4x4f::InvertFull(out.cullingViewProjection, out.clipToWorld);

    // A projection that is not a plain perspective from the camera's position (an oblique near
    // plane, an apex away from the camera) culls casters with the camera's plain projection.
    const float s = out.projectionNear != 0.0f ? out.projectionFar / out.projectionNear : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f xy((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, 0.0f);
        const Vector3f nearCorner = ClipToWorld(out.clipToWorld, Vector3f(xy.x, xy.y, -1.0f));
        const Vector3f farCorner = ClipToWorld(out.clipToWorld, Vector3f(xy.x, xy.y, 1.0f));
        // In a plain perspective, a near corner scaled from the camera by far / near lands on the
        // far corner of the same ray. The squared comparison with 0.01 allows an error of a tenth
        // of the distance between the two corners.
        const Vector3f e = cameraPosition + (nearCorner - cameraPosition) * s - farCorner;
        if (SqrMagnitude(e) > 0.01f * SqrMagnitude(farCorner - nearCorner))
        {
            Matrix4x4f projection;
            camera.GetImplicitProjectionMatrix(camera.GetNear(), camera.GetFar(), projection);
            MultiplyMatrices4x4(projection, camera.GetWorldToCameraMatrix(), out.cullingViewProjection);
            Matrix4x4f::InvertFull(out.cullingViewProjection, out.clipToWorld);
            break;
        }
    }

    // base is the far plane's distance term for a view distance of zero. Adding a view distance to
    // it places the plane there, which is how the far clip below and the layer distances in
    // IsShadowCasterCandidate are applied.
    float base = 0.0f;
    camera.CalculateCullingPlanes(out.shadowPlanes, out.cullingViewProjection, d, base, true);
    out.forwardBaseDistance = base;
    std::copy(out.shadowPlanes, out.shadowPlanes + 6, out.viewPlanes);
    out.viewPlanes[5].distance = base + camera.GetFar();

    Vector3f center;
    float radius = 0.0f;
    out.shadowSphereValid = CalculateShadowSphere(camera, center, radius);
    out.shadowSphereCenter = out.shadowSphereValid ? center : Vector3f::zero;
    // Without a sphere the radius is large enough to hold any ordinary scene, and its square,
    // 1e30, still fits in a float.
    out.shadowSphereRadius = out.shadowSphereValid ? radius : 1e15f;
    out.shadowSphereRadiusSqr = out.shadowSphereRadius * out.shadowSphereRadius;

    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.replacementTagSet = replacementTagSet;
    out.cullingParameters = parameters;
    out.occlusionCullResults = nullptr;
}

// Returns null when the allocation fails. The block keeps pointers to the camera and into the
// results' parameters, so both must outlive it.
ShadowCullData* PrepareShadowCulling(Camera& camera, CullResults& results)
{
    void* block = KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(ShadowCullData), 16);
    if (block == nullptr)
        return nullptr;
    ShadowCullData* data = new (block) ShadowCullData;
    SetupShadowCullData(camera, camera.GetPosition(), results.replacementShader, results.replacementTag,
                        results.replacementTagSet, &results.parameters, *data);
    // Has to follow SetupShadowCullData, which resets this pointer to null.
    if (results.output.visibility != nullptr && results.occlusionDataPresent)
        data->occlusionCullResults = &results;
    return data;
}

// The volume consists of the frustum planes that still bound it when seen from the light, plus one
// plane through each silhouette edge, where a kept plane meets a dropped one. Plane normals point
// inwards, and a box outside any resulting plane cannot shadow the view.
void CalculateShadowCasterPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                 float nearFraction, float farFraction, int32_t lightType, const Vector3f& lightVector,
                                 ShadowCasterPlanes& out, const bool excluded[6])
{
    out.count = 0;
    const bool directional = lightType == kLightDirectional;
    bool facing[6];
    bool usable[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustum[i];
        bool keep;
        if (directional)
        {
            // Light that leaves through a plane cannot carry a shadow back in, so that plane
            // stays. For light going straight down, the bottom plane with normal (0, 1, 0) gives
            // -1 and is kept, while the top plane gives 1 and is dropped to let in casters above
            // the view.
            facing[i] = Dot(plane.normal, lightVector) < 0.0f;
            usable[i] = true;
            keep = facing[i];
        }
        else
        {
            // Signed distance of the light from the plane. A light clearly outside drops the
            // plane, because casters between it and the frustum may lie beyond that plane.
            const float m = Dot(plane.normal, lightVector) + plane.distance;
            if (m <= -0.01f)
            {
                facing[i] = false;
                usable[i] = true;
                keep = false;
            }
            else
            {
                facing[i] = true;
                // Within 0.01 of the plane the light is almost coplanar with it, and an edge plane
                // through the light would nearly repeat it. Such a plane is kept but takes no part
                // in silhouette edges.
                usable[i] = !(m < 0.01f);
                // The plane moves out to hold the light.
                if (m < 0.0f)
                    plane.distance -= m;
                keep = true;
            }
        }
        // Facing is worked out for excluded planes too, since they can still be the second plane
        // of an edge.
        if (keep && !excluded[i] && out.count < kMaxShadowCasterPlanes)
            out.planes[out.count++] = plane;
    }

    const EdgeContext e{frustum, &clipToWorld, cameraPosition, nearFraction, farFraction, directional, lightVector};
    const int ring[4] = {0, 2, 1, 3}; // left, bottom, right, top
    for (int k = 0; k < 4; ++k)
    {
        const int a = ring[k];
        const int b = ring[(k + 1) % 4];
        // Neighbours in the ring share a side edge, and plane 5 as the bound makes it run from the
        // near to the far corners.
        if (!excluded[a] && facing[a] != facing[b] && usable[a] && usable[b])
            EmitEdgePlane(e, a, b, 5, out);
    }
    for (int m = 4; m <= 5; ++m)
    {
        if (excluded[m])
            continue;
        for (int k = 0; k < 4; ++k)
        {
            // The next side in the ring bounds this edge. For near and left that is bottom, so the
            // edge runs from the top left to the bottom left near corner.
            const int edge = ring[k];
            if (facing[m] != facing[edge] && usable[m] && usable[edge])
                EmitEdgePlane(e, m, edge, ring[(k + 1) % 4], out);
        }
    }
}

void CalculateShadowCasterPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                 float nearFraction, float farFraction, const Light& light, ShadowCasterPlanes& out)
{
    Vector3f position;
    Quaternionf rotation;
    LightPositionAndRotation(light, position, rotation);
    const bool directional = light.GetType() == kLightDirectional;
    const Vector3f vector = directional ? RotateVectorByQuat(rotation, Vector3f(0, 0, 1)) : position;
    const bool none[6] = {};
    CalculateShadowCasterPlanes(frustum, clipToWorld, cameraPosition, nearFraction, farFraction, light.GetType(), vector,
                                out, none);
}

bool IsShadowCasterCandidate(const SceneNode& node, const ShadowCullData& data, bool excludeLightmapped,
                             uint32_t layerMask, const AABB& bounds)
{
    const RendererBase* renderer = node.renderer;
    if (renderer == nullptr || !renderer->GetCastShadows())
        return false;
    // An index of 255 marks a renderer without a lightmap; with the flag set, no other index
    // passes.
    if (excludeLightmapped && renderer->GetLightmapIndex() != 255)
        return false;
    // The mask keeps both the shift and the index into the 32 layer distances in range.
    const int layer = node.layer & 31;
    if ((layerMask & (1u << layer)) == 0)
        return false;
    const float distance = data.layerCullDistances[layer];
    if (distance == 0.0f)
        return true;
    // The spherical form measures to the centre of the box. The planar form below rejects a box
    // only when all of it lies beyond the layer's distance.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - data.cameraPosition) <= distance * distance;
    const Plane plane(data.shadowPlanes[5].normal, data.forwardBaseDistance + distance);
    return !IsAABBBehindPlane(bounds, plane);
}

void CullShadowCasters(const Light& light, const ShadowCullData& data, bool excludeLightmapped, CullingOutput& output)
{
    // The lists may still hold the node indices of an earlier cull, so they are emptied rather
    // than left alone.
    if (data.cullingParameters == nullptr)
    {
        for (IndexList& list : output.lists)
            list.size = 0;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    LightPositionAndRotation(light, position, rotation);
    const int32_t type = light.GetType();
    const bool directional = type == kLightDirectional;
    const Vector3f lightVector = directional ? RotateVectorByQuat(rotation, Vector3f(0, 0, 1)) : position;

    ShadowCasterPlanes planes;
    const bool none[6] = {};
    // clipToWorld spans the whole projection while shadowPlanes end at the shadow distance. The
    // far fraction pulls the far corners in to match; the near corners stay where they are.
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, type, lightVector, planes, none);

    // A copy, because the camera's own parameters serve every light and must keep their planes.
    CullingParameters p = *data.cullingParameters;
    std::copy(planes.planes, planes.planes + planes.count, p.planes);
    p.planeCount = planes.count;
    // The layer distances of the node test measure along the camera's far plane, which the caster
    // planes no longer hold; the candidate test below applies them.
    p.layerCullMode = kLayerCullNone;
    // This points towards the light, opposite to lightVector, which follows the light's travel.
    if (directional)
        p.lightDirection = RotateVectorByQuat(rotation, Vector3f(0, 0, -1));
    if (p.useOcclusionForShadowCasters && directional)
        OcclusionCullShadowCasters(p, output);
    else
        FrustumCullNodeLists(p, output);

    // A caster must be on a layer that both the camera and the light include.
    const uint32_t layerMask = (data.camera != nullptr ? data.camera->GetCullingMask() : p.cullingMask) & light.GetCullingMask();
    Plane spotPlanes[6];
    Matrix4x4f spotClip;
    if (type == kLightSpot)
    {
        GameObject* gameObject = const_cast<Light&>(light).GetGameObjectPtr();
        Transform* transform =
            gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
        Matrix4x4f view;
        // The light shines along its local +z, while the projection looks down -z, hence the flip.
        view.SetScale(Vector3f(1, 1, -1));
        if (transform != nullptr)
        {
            Matrix4x4f worldToLocal;
            transform->GetWorldToLocalMatrixNoScale(worldToLocal);
            view *= worldToLocal;
        }
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.GetConeCotangent(), 0.0001f, light.GetRange());
        MultiplyMatrices4x4(projection, view, spotClip);
        ExtractProjectionPlanes(spotClip, spotPlanes);
    }
    const Sphere range(position, light.GetRange());
    for (int k = 0; k < kCullingNodeListCount; ++k)
    {
        IndexList& list = output.lists[k];
        const NodeList& nodes = p.nodeLists[k];
        // Area lights have no filter here: their lists stay as the culler filled them.
        if (type == kLightArea)
            continue;
        // Compacts the list in place. kept never passes i, so no unread index is overwritten, and
        // the order is preserved: 4, 9, 12 with 9 rejected becomes 4, 12.
        int32_t kept = 0;
        for (int32_t i = 0; i < list.size; ++i)
        {
            const int32_t index = list.indices[i];
            if (index < 0 || index >= nodes.count)
                continue;
            const SceneNode& node = nodes.nodes[index];
            const AABB& bounds = nodes.bounds[index];
            if (!IsShadowCasterCandidate(node, data, excludeLightmapped, layerMask, bounds))
                continue;
            if (type == kLightPoint && !IntersectAABBSphere(bounds, range))
                continue;
            if (type == kLightSpot)
            {
                if (!IntersectAABBPlanes(bounds, spotPlanes, 6))
                    continue;
                RendererBase& renderer = *node.renderer;
                AABB world;
                renderer.GetWorldAABB(world); // brings the transform data up to date
                AABB local;
                renderer.GetLocalAABB(local);
                Matrix4x4f toClip;
                MultiplyMatrices4x4(spotClip, renderer.GetWorldMatrix(), toClip);
                // Planes taken from an object-to-clip matrix lie in object space. Testing the
                // local box there is tighter than the world test above, since the world box of a
                // rotated renderer is larger than the renderer.
                Plane localPlanes[6];
                ExtractProjectionPlanes(toClip, localPlanes);
                if (!IntersectAABBPlanes(local, localPlanes, 6))
                    continue;
            }
            list.indices[kept++] = index;
        }
        list.size = kept;
    }
}

// Appends to ranges and entries and only grows casterBounds, so the caller starts them off. The
// ranges point at nodes and boxes in the culling parameters' lists, which must stay in place while
// the ranges are in use.
void CollectShadowCasters(const Light& light, const ShadowCullData& data, const CullingOutput& casters,
                          MinMaxAABB& casterBounds, dynamic_array<ShadowCasterRange>& ranges,
                          dynamic_array<ShadowCasterEntry>& entries)
{
    if (ranges.capacity() < 64)
        ranges.reserve(64);
    if (entries.capacity() < 64)
        entries.reserve(64);
    if (data.cullingParameters == nullptr)
        return;
    const bool directional = light.GetType() == kLightDirectional;
    Shader* replacement = data.replacementShader;
    for (int k = 0; k < kCullingNodeListCount; ++k)
    {
        const IndexList& list = casters.lists[k];
        const NodeList& nodes = data.cullingParameters->nodeLists[k];
        for (int32_t i = 0; i < list.size; ++i)
        {
            const int32_t index = list.indices[i];
            if (index < 0 || index >= nodes.count || nodes.nodes[index].renderer == nullptr)
                continue;
            const SceneNode& node = nodes.nodes[index];
            const AABB& bounds = nodes.bounds[index];
            // viewPlanes reach to the far clip, not just to the shadow distance.
            const bool inView = directional && IntersectAABBPlanes(bounds, data.viewPlanes, 6);
            RendererBase& renderer = *node.renderer;
            const int32_t first = (int32_t)entries.size();
            for (int32_t j = 0; j < renderer.GetMaterialCount(); ++j)
            {
                Material* material = renderer.GetMaterial(j).Get();
                if (material == nullptr)
                    continue;
                Shader* shader = nullptr;
                int32_t subShader = 0;
                // With a replacement tag, the material's own shader supplies the tag value and the
                // replacement's sub-shader with the same value is drawn. A material without the
                // tag, or with a value the replacement lacks, casts nothing. Without a tag,
                // sub-shader 0 of the replacement serves all materials.
                if (replacement != nullptr && data.replacementTagSet)
                {
                    const Shader* own = material->GetShader();
                    const ShaderLang::RuntimeShader* runtime = own != nullptr ? own->GetRuntimeShader() : nullptr;
                    const int32_t value = runtime != nullptr ? runtime->GetTag(data.replacementTag, false) : -1;
                    if (value < 0)
                        continue;
                    subShader = replacement->GetSubShaderWithTagValue(data.replacementTag, value);
                    if (subShader == -1)
                        continue;
                    shader = replacement;
                }
                else if (replacement != nullptr)
                    shader = replacement;
                else
                {
                    shader = material->GetShader();
                    if (shader == nullptr)
                        continue;
                    subShader = shader->GetActiveSubShaderIndex();
                }
                if (shader->GetShadowCasterPassToUse(subShader) == nullptr)
                    continue;
                entries.push_back(ShadowCasterEntry{renderer.GetSubsetIndex(j), subShader, shader, material});
            }
            // Ranges are half-open: a renderer with two caster materials gets 0 to 2, and the next
            // one, with a single material, 2 to 3. The mask starts as cascade 0 alone, which is
            // already right when ComputeCascadeCasterMasks returns early.
            const int32_t end = (int32_t)entries.size();
            if (end > first)
                ranges.push_back(ShadowCasterRange{&node, &bounds, first, end, 1u});
            if (inView)
                casterBounds.Encapsulate(MinMaxAABB(bounds));
        }
    }
}

void ComputeCascadeCasterMasks(dynamic_array<ShadowCasterRange>& ranges, const ShadowCascadeSplit* cascades,
                               int32_t cascadeCount, const Quaternionf& lightRotation, const Vector3f& lightDirection,
                               const ShadowCullData& data)
{
    const int32_t count = std::clamp(cascadeCount, 1, (int32_t)kMaxShadowCascades);
    const bool stableFit = QualityStableFit();
    // With a single close-fit cascade there is nothing to tell apart, and the ranges keep the mask
    // they were collected with.
    if (!stableFit && count == 1)
        return;
    // The sphere test works in the plane across the light's direction. Depth along the light is
    // ignored, because a caster may stand anywhere between the light and the cascade.
    const Vector3f right = RotateVectorByQuat(lightRotation, Vector3f(1, 0, 0));
    const Vector3f up = RotateVectorByQuat(lightRotation, Vector3f(0, 1, 0));
    float sphereX[kMaxShadowCascades] = {};
    float sphereY[kMaxShadowCascades] = {};
    ShadowCasterPlanes planes[kMaxShadowCascades];
    const float cameraNear = data.camera != nullptr ? data.camera->GetNear() : data.projectionNear;
    for (int32_t i = 0; i < count; ++i)
    {
        const ShadowCascadeSplit& cascade = cascades[i];
        if (!cascade.valid)
            continue;
        if (stableFit)
        {
            sphereX[i] = Dot(right, cascade.sphereCenter);
            sphereY[i] = Dot(up, cascade.sphereCenter);
        }
        if (count >= 2)
        {
            Plane frustum[6];
            std::copy(data.shadowPlanes, data.shadowPlanes + 6, frustum);
            frustum[4].distance += cascade.nearDistance - cameraNear;
            // Moves the far plane from the shadow distance to the end of the slice: for a slice
            // ending at 20 and a shadow distance of 100, the distance term drops by 80.
            frustum[5].distance += cascade.farDistance - data.shadowDistance;
            // The side planes, the first near plane and the last far plane already bounded the
            // whole volume in CullShadowCasters. Of four cascades, the first adds only its far
            // plane, the middle two both, and the last only its near plane, along with their
            // edges.
            const bool excluded[6] = {true, true, true, true, i == 0, i == count - 1};
            const float nearFraction = data.projectionNear != 0.0f ? cascade.nearDistance / data.projectionNear : 0.0f;
            const float farFraction = data.projectionFar != 0.0f ? cascade.farDistance / data.projectionFar : 0.0f;
            CalculateShadowCasterPlanes(frustum, data.clipToWorld, data.cameraPosition, nearFraction, farFraction,
                                        kLightDirectional, lightDirection, planes[i], excluded);
        }
    }
    for (ShadowCasterRange& range : ranges)
    {
        // Starts with all cascades set, 15 for four of them, and only clears bits. An invalid
        // cascade is not tested and keeps its bit.
        uint32_t mask = (1u << count) - 1u;
        const Vector3f center = range.worldAABB->GetCenter();
        const float extent = Magnitude(range.worldAABB->GetExtent());
        for (int32_t i = 0; i < count; ++i)
        {
            const ShadowCascadeSplit& cascade = cascades[i];
            if (!cascade.valid)
                continue;
            if (stableFit)
            {
                const float dx = Dot(right, center) - sphereX[i];
                const float dy = Dot(up, center) - sphereY[i];
                // Compares squares of the distance between the centres and the summed radii:
                // offsets of 3 and 4 against a reach of 4.5 give 25 > 20.25, so the cascade is
                // dropped.
                const float reach = cascade.sphereRadius + extent;
                if (dx * dx + dy * dy > reach * reach)
                    mask &= ~(1u << i);
            }
            if (count >= 2 && !IntersectAABBPlanes(*range.worldAABB, planes[i].planes, planes[i].count))
                mask &= ~(1u << i);
        }
        range.cascadeMask = mask;
    }
}
