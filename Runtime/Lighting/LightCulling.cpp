/*
 * Turns the light manager's list into one camera's active lights, then into a list of light
 * indices for each visible renderer. CullLightsForCamera drives both steps: it builds a
 * LightCullingView, lets CullLights fill the ActiveLights records, and passes those to
 * CullLightsForRenderer. The records lie in consecutive groups (directional, on-screen spot and
 * point, off-screen spot and point) whose sizes are in counts, and renderer lists hold positions
 * in that array. So the array must not be reordered or trimmed after culling while those positions
 * are in use.
 */
#include "Runtime/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCulling.h"
#include "Runtime/Lighting/ShadowMaps.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/PolygonClipping.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Textures/LightmapSettings.h"

// Copies the values that later steps compare, so a record shows the light as it was at cull time.
// The light pointer is borrowed. Bounds, screen rectangle, fade and plane flags are left to
// FillActiveLight or FillDirectional.
void FillActiveLightRecord(ActiveLight& record, Light& light)
{
    record.light = &light;
    record.shadowedLight = nullptr;
    record.lightmapping = light.GetLightmappingForRender();
    record.cullingMask = light.GetCullingMask();
    record.hasCookie = light.GetCookie() != nullptr;
    record.renderMode = light.GetRenderMode();
    record.type = light.GetType();
    record.importancePosition = light.GetWorldPosition();
    record.importanceBase = light.GetBaseImportance();
    record.importanceRange2 = light.GetRange() * light.GetRange();
    record.importanceAttenuated = record.type == kLightSpot || record.type == kLightPoint;
    // The render mode shifts the importance by a fixed amount in either direction; the auto mode
    // leaves it as it is.
    record.importanceBias = record.renderMode == kLightRenderModeImportant      ? 1000.0f
                            : record.renderMode == kLightRenderModeNotImportant ? -1000.0f
                                                                               : 0.0f;
}

namespace
{
// The index addresses the parallel local and spheres arrays of CullLights. The fade lies in (0,
// 1]; lights that passed the planes but got no screen rectangle are also queued as this type, with
// fade 1.
struct FadingLight
{
    int32_t index;
    float fade;
};

// 0 when the point lies on the inner side of every plane, else the smallest of the distances by
// which it lies behind the planes it is behind.
float GetOutsideDistance(const Vector3f& point, const Plane* planes, int32_t count)
{
    float outside = 0.0f;
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f)
        {
            // The first hit is stored directly because outside starts at 0, and a minimum with 0
            // would stay 0. A point 3 behind one plane and 5 behind another gives 3. The result is
            // compared with radii, so the plane normals must have unit length.
            outside = any ? std::min(outside, -d) : -d;
            any = true;
        }
    }
    return outside;
}

// Inverts the cached world-to-light matrix instead of asking the transform. If the matrix has no
// inverse, the light is treated as sitting unrotated at the world origin.
Matrix4x4f LightToWorld(const Light& light)
{
    Matrix4x4f out;
    if (!Matrix4x4f::InvertAffine(light.GetWorldToLightMatrix(), out))
        out.SetIdentity();
    return out;
}

// points[0] is the tip of the cone and points[1] to points[4] go round its far end;
// CalculateLightScreenRect builds its faces on that order.
void SpotCorners(const Light& light, const Matrix4x4f& lightToWorld, Vector3f points[5])
{
    CalculateSpotLightCorners(light.GetRange(), light.GetConeCotangent(), lightToWorld, points);
}


// Values shared by all lights of one CullLights call. It keeps a reference to the view, so it must
// not outlive it.
struct CullContext
{
    const LightCullingView& view;
    Plane eye;
    bool shadowsPossible;
};

// Fills a spot or point record: bounds, near and far plane flags, and whether shadows can matter.
// The caller has already chosen the group through onScreen; later tests may clear record.onScreen,
// but offScreenGroup keeps telling which group the record was stored in.
void FillActiveLight(const CullContext& c, Light& light, const Sphere& sphere, const Rectf& rect, bool onScreen,
                     float fade, ActiveLight& record)
{
    FillActiveLightRecord(record, light);
    record.onScreen = onScreen;
    record.screenRect = rect;
    record.visibilityFade = fade;
    record.offScreenGroup = !onScreen;

    const float r = sphere.GetRadius();
    // Depth of the sphere's centre along the view direction, measured from the camera position.
    const float e = c.eye.GetDistanceToPoint(sphere.GetCenter());
    // Both limits are pulled slightly inwards so that a light ending right at a clip plane counts
    // as crossing it: a near clip of 0.3 is tested as 0.3003.
    const float nearLimit = c.view.nearClip * 1.001f;
    const float farLimit = c.view.farClip * 0.999f;
    float nearest;
    if (light.GetType() == kLightSpot)
    {
        // A cone fills little of its sphere, so its box and depth range come from the five corner
        // points.
        Vector3f points[5];
        SpotCorners(light, LightToWorld(light), points);
        MinMaxAABB box;
        float lowest = INFINITY, highest = -INFINITY;
        for (const Vector3f& p : points)
        {
            box.Encapsulate(p);
            const float d = c.eye.GetDistanceToPoint(p);
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
        }
        record.bounds = AABB(box.GetCenter(), box.GetExtent());
        record.crossesNearPlane = nearLimit >= lowest;
        record.crossesFarPlane = highest >= farLimit;
        // Both values are lower bounds for the nearest depth, so the larger one is tighter. With
        // the centre at depth 10, radius 5 and the lowest corner at 8, the result is 8 and not 5.
        nearest = std::max(e - r, lowest);
        if (nearest > c.view.farClip)
        {
            record.onScreen = false;
            record.screenRect = Rectf(0, 0, 0, 0);
        }
    }
    else
    {
        record.bounds = AABB(sphere.GetCenter(), Vector3f(r, r, r));
        // The plane flags use a radius enlarged by 1.27, while nearest uses the plain one. At
        // depth 10 and range 5 the light counts as reaching from 3.65 to 16.35.
        record.crossesNearPlane = nearLimit >= e - 1.27f * r;
        record.crossesFarPlane = e + 1.27f * r >= farLimit;
        nearest = e - r;
    }

    // Three tests from cheap to costly: depth against the shadow distance, sphere against the
    // shadow sphere, then the camera's shadow culling data. The last two run only when the view
    // carries a valid shadow sphere.
    bool inside = c.view.shadowDistance > nearest && c.shadowsPossible;
    if (inside && c.view.shadowSphereValid)
    {
        const float reach = r + c.view.shadowSphereRadius;
        inside = SqrMagnitude(sphere.GetCenter() - c.view.shadowSphereCenter) <= reach * reach;
        if (inside && c.view.shadowCullData != nullptr)
            inside = IsInsideShadowRange(*c.view.shadowCullData, record.bounds);
    }
    record.insideShadowDistance = inside;
    // The lightmaps carry an auto light beyond the shadow distance.
    if (record.lightmapping == kLightmappingAuto && !inside)
    {
        // The record stays in its group with an empty rectangle. It is not removed, because the
        // caller takes the group counts from the array's size.
        record.onScreen = false;
        record.screenRect = Rectf(0, 0, 0, 0);
    }
}

// A directional light reaches everything: infinite bounds, the full viewport as rectangle, no
// fade, and always inside the shadow distance.
void FillDirectional(Light& light, ActiveLight& record)
{
    FillActiveLightRecord(record, light);
    record.insideShadowDistance = true;
    record.onScreen = true;
    record.crossesNearPlane = false;
    record.crossesFarPlane = false;
    record.bounds = AABB(Vector3f::zero, Vector3f(INFINITY, INFINITY, INFINITY));
    record.screenRect = Rectf(0, 0, 1, 1);
    record.offScreenGroup = false;
    record.visibilityFade = 1.0f;
}

// Returning 0 rules a light out as main light, because CullLights accepts only values strictly
// above 0. The light still gets a normal directional record.
float DirectionalMainImportance(const Light& light)
{
    if (light.GetRenderMode() == kLightRenderModeNotImportant || light.GetType() == kLightArea ||
        (light.GetActuallyLightmapped() && light.GetLightmapping() == kLightmappingBakedOnly))
        return 0.0f;
    return light.GetBaseImportance();
}
} // namespace

// Fills the view from the camera alone. With shadowSphereValid false, the sphere and shadow
// culling data are not consulted; CullLightsForCamera replaces these values when a shadow block
// exists.
void MakeLightCullingView(const Camera& camera, const CullingParameters& parameters, LightCullingView& view)
{
    view.cullingMask = camera.GetCullingMask();
    view.nearClip = camera.GetNear();
    view.farClip = camera.GetFar();
    view.position = camera.GetPosition();
    // View space looks down -z.
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    view.viewDirection = NormalizeRobust(-cameraToWorld.GetAxisZ());
    view.worldToClip = parameters.worldToClip;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float qualityDistance =
        quality != nullptr && quality->GetQualityLevelCount() > 0 ? quality->GetCurrentShadowDistance() : 0.0f;
    // Without quality levels the distance is 0, which switches the shadow tests off for a camera
    // with a positive near clip.
    view.shadowDistance = std::min(view.farClip, qualityDistance);
    view.shadowSphereValid = false;
}

// Encloses the light in world-space polygons, clips them at the near plane and takes the bounds of
// their projection. Returns false and leaves rect untouched when nothing with an extent remains.
bool CalculateLightScreenRect(const Light& light, const Matrix4x4f& lightToWorld, const Matrix4x4f& worldToClip,
                              Rectf& rect)
{
    // Sized for the larger case, a point light's cube with 6 x 4 vertices; a spot light uses 4 + 4
    // x 3 = 16.
    Vector3f vertices[24];
    uint8_t counts[6];
    uint8_t polygons = 0;
    const Vector3f centre = lightToWorld.GetPosition();
    if (light.GetType() == kLightPoint)
    {
        const float r = light.GetRange();
        // Bits 0, 1 and 2 of a corner's index choose the positive side in x, y and z, so corner 5
        // is (+r, -r, +r). Each row of kFaces walks round the rim of one face and never crosses
        // its diagonal.
        Vector3f c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = centre + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                vertices[f * 4 + k] = c[kFaces[f][k]];
            counts[polygons++] = 4;
        }
    }
    else
    {
        Vector3f p[5];
        SpotCorners(light, lightToWorld, p);
        Vector3f* v = vertices;
        v[0] = p[1], v[1] = p[2], v[2] = p[3], v[3] = p[4];
        v += 4;
        counts[polygons++] = 4;
        for (int k = 0; k < 4; ++k)
        {
            // One side of the pyramid: the tip and two neighbouring far corners. The modulo closes
            // the ring, so the last side joins corners 4 and 1.
            v[0] = p[0], v[1] = p[1 + k], v[2] = p[1 + (k + 1) % 4];
            v += 3;
            counts[polygons++] = 3;
        }
    }
    Plane nearPlane;
    ExtractNearPlane(worldToClip, nearPlane);
    // Moves the plane slightly into the view, for example from -0.3 to -0.30003, so that vertices
    // lying exactly on it are clipped before projection.
    nearPlane.distance -= 0.0001f * std::fabs(nearPlane.distance);
    MinMaxAABB bounds;
    CalculateProjectedPolygonBounds(vertices, counts, polygons, nearPlane, worldToClip, bounds);
    const Vector3f mn = bounds.GetMin(), mx = bounds.GetMax();
    // A shape that is flat in just one direction passes here; CullLights then drops it by its
    // width or height.
    if (!(mx.x > mn.x || mx.y > mn.y))
        return false;
    // Maps clip coordinates from [-1, 1] to [0, 1]: a minimum of -0.5 and a maximum of 0.5 give
    // position 0.25 and size 0.5.
    rect = Rectf((mn.x + 1.0f) * 0.5f, (mn.y + 1.0f) * 0.5f, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f);
    return true;
}

// Rejects by settings, then by planes, then by occlusion, and finally writes the records group by
// group. Without a light manager the output is left cleared.
void CullLights(const CullingParameters& p, const LightCullingView& view, ActiveLights& out)
{
    out.Clear();
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    // The plane passes through the camera position and faces along the view direction, so its
    // distances are view depths. This needs a view direction of unit length.
    CullContext context{view, Plane(view.viewDirection, -Dot(view.viewDirection, view.position)),
                        view.shadowDistance > view.nearClip};

    const size_t total = manager->GetLightCount();
    dynamic_array<Light*> local(kMemTempAlloc);
    dynamic_array<Light*> directional(kMemTempAlloc);
    // Filled in step with local, so one index is valid in both. Directional lights have no sphere
    // and skip the plane and occlusion tests.
    dynamic_array<Sphere> spheres(kMemTempAlloc);
    local.reserve(total);
    directional.reserve(total);
    spheres.reserve(total);
    for (Light& light : *manager)
    {
        const int32_t type = light.GetType();
        // Cheap rejections first, geometry only for the survivors.
        if (type == kLightArea)
            continue;
        if (light.GetActuallyLightmapped() && light.GetLightmapping() == kLightmappingBakedOnly)
            continue;
        if ((view.cullingMask & light.GetCullingMask()) == 0)
            continue;
        if (light.GetIntensity() < 0.01f)
            continue;
        if (type == kLightSpot && (light.GetRange() < 0.001f || light.GetSpotAngle() < 0.001f))
            continue;
        if (type == kLightPoint && light.GetRange() < 0.00000001f)
            continue;
        if (type == kLightSpot || type == kLightPoint)
        {
            // The range runs along the cone's axis and its rim lies farther out, hence the secant:
            // range 10 with a 30 degree cone gives a radius of about 10.35.
            const float r = type == kLightSpot ? light.GetRange() * light.GetConeSecant() : light.GetRange();
            spheres.push_back(Sphere(light.GetWorldPosition(), r));
            local.push_back(&light);
        }
        else if (type == kLightDirectional)
            directional.push_back(&light);
        else
            ErrorStringObject("Unsupported light type", light.GetInstanceID());
    }

    dynamic_array<int32_t> visible(kMemTempAlloc);
    dynamic_array<FadingLight> fading(kMemTempAlloc);
    visible.reserve(spheres.size());
    fading.reserve(spheres.size());
    const int32_t planeCount = std::min(std::max(p.planeCount, 0), (int32_t)kMaxCullingPlanes);
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        const float r = spheres[i].GetRadius();
        // With radius 5, a distance of 4 behind the planes is visible, 7 fades to 1 - 2/5 = 0.6,
        // and 10 or more is dropped. The fade starts at 1 where the sphere just leaves the volume,
        // so there is no jump.
        const float o = GetOutsideDistance(spheres[i].GetCenter(), p.planes, planeCount);
        if (o < r)
            visible.push_back((int32_t)i);
        else if (o < 2.0f * r)
            fading.push_back(FadingLight{(int32_t)i, 1.0f - (o - r) / r});
    }

    // Occlusion can only shrink the visible list; fading lights are not tested.
    if (p.useOcclusionForLights && p.query != nullptr && p.cullResults != nullptr &&
        p.cullResults->output.visibility != nullptr && !visible.empty())
    {
        const OcclusionVisibility& visibility = *p.cullResults->output.visibility;
        OcclusionKit& kit = GetOcclusionKit();
        if (visibility.occlusionBuffer != nullptr)
        {
            size_t kept = 0;
            for (int32_t index : visible)
            {
                const Sphere& s = spheres[(size_t)index];
                const Vector3f c = s.GetCenter();
                const float r = s.GetRadius();
                const float mn[3] = {c.x - r, c.y - r, c.z - r}, mx[3] = {c.x + r, c.y + r, c.z + r};
                // Survivors are moved forward within the same array, which works because kept
                // never passes the read position.
                if (kit.TestBox(visibility.occlusionBuffer, mn, mx))
                    visible[kept++] = index;
            }
            visible.resize_uninitialized(kept);
        }
        if (visibility.clusters != nullptr && !visible.empty())
        {
            dynamic_array<float> packed(kMemTempAlloc);
            // All spheres are packed, not just the visible ones, because the list passed to the
            // kit holds indices into the full array.
            packed.resize_uninitialized(spheres.size() * 4);
            for (size_t i = 0; i < spheres.size(); ++i)
            {
                packed[i * 4 + 0] = spheres[i].GetCenter().x;
                packed[i * 4 + 1] = spheres[i].GetCenter().y;
                packed[i * 4 + 2] = spheres[i].GetCenter().z;
                packed[i * 4 + 3] = spheres[i].GetRadius();
            }
            OcclusionIndexList list;
            // The list works on visible's own storage, so the answer is read back from visible
            // after the query.
            list.Set(visible.data(), (int32_t)visible.size(), (int32_t)visible.size());
            kit.QueryLights(p.query, list, packed.data(), (int32_t)spheres.size(), *visibility.clusters);
            // The kit's answer is checked before use.
            size_t kept = 0;
            for (int32_t i = 0; i < list.GetSize(); ++i)
                if (visible[(size_t)i] >= 0 && (size_t)visible[(size_t)i] < spheres.size())
                    visible[kept++] = visible[(size_t)i];
            visible.resize_uninitialized(kept);
        }
    }

    // An upper bound, since each candidate yields at most one record.
    out.lights.reserve(visible.size() + fading.size() + directional.size());

    // The main light: the first with the strictly largest importance above 0 (NaN never wins).
    int32_t main = -1;
    float best = 0.0f;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const float importance = DirectionalMainImportance(*directional[i]);
        // Because the comparison is strict, the earlier light wins a tie: importances 0, 0.5 and
        // 0.5 choose the second.
        if (IsMoreImportant(importance, best))
        {
            best = importance;
            main = (int32_t)i;
        }
    }
    // When this is set, the main light is record 0; the other directional lights follow in the
    // manager's order.
    out.hasMainLight = main >= 0;
    if (main >= 0)
        FillDirectional(*directional[(size_t)main], out.lights.push_back());
    for (size_t i = 0; i < directional.size(); ++i)
        if ((int32_t)i != main)
            FillDirectional(*directional[i], out.lights.push_back());
    out.counts[kActiveDirectional] = (int32_t)out.lights.size();

    // Spot then point: on screen first, the rest become off-screen candidates after the fading ones.
    dynamic_array<FadingLight> offScreen(kMemTempAlloc);
    offScreen.reserve(visible.size() + fading.size());
    for (const FadingLight& f : fading)
        offScreen.push_back(f);
    const int32_t types[2] = {kLightSpot, kLightPoint};
    for (int t = 0; t < 2; ++t)
    {
        const size_t before = out.lights.size();
        // The visible list is scanned once per type so that each type's records stay together.
        for (int32_t index : visible)
        {
            Light& light = *local[(size_t)index];
            if (light.GetType() != types[t])
                continue;
            Rectf rect;
            if (!CalculateLightScreenRect(light, LightToWorld(light), view.worldToClip, rect))
            {
                // The sphere touches the view volume but no part of the shape projects to the
                // screen, so the light is kept as an off-screen candidate at full strength.
                offScreen.push_back(FadingLight{index, 1.0f});
                continue;
            }
            // Too thin to cover anything on screen: this light gets no record in either kind of
            // group.
            if (rect.width <= 0.00001f || rect.height <= 0.00001f)
                continue;
            FillActiveLight(context, light, spheres[(size_t)index], rect, true, 1.0f, out.lights.push_back());
        }
        // Adding t relies on the point group's enumerator directly following the spot group's, in
        // the same order as types.
        out.counts[kActiveOnScreenSpot + t] = (int32_t)(out.lights.size() - before);
    }
    // Must run after both on-screen passes, which still add candidates to offScreen and whose
    // groups come first in the array.
    for (int t = 0; t < 2; ++t)
    {
        const size_t before = out.lights.size();
        for (const FadingLight& f : offScreen)
        {
            Light& light = *local[(size_t)f.index];
            if (light.GetType() != types[t])
                continue;
            FillActiveLight(context, light, spheres[(size_t)f.index], Rectf(0, 0, 0, 0), false, f.fade,
                            out.lights.push_back());
        }
        out.counts[kActiveOffScreenSpot + t] = (int32_t)(out.lights.size() - before);
    }
}

// Appends the indices of the lights that reach one renderer; out is not cleared, so the caller can
// collect many renderers in one array. Directional lights are tested only by layer and
// lightmapping, the others also by shape.
void CullLightsForRenderer(const ActiveLights& lights, const AABB& worldBounds, const AABB& localBounds,
                           const Matrix4x4f& localToWorld, float inverseScale, uint32_t layerBit, bool lightmapped,
                           bool dualLightmaps, dynamic_array<int32_t>& out)
{
    // A lightmapped renderer already has the auto lights in its lightmaps, so they are skipped
    // unless dual lightmaps are in use.
    const bool dropAuto = lightmapped && !dualLightmaps;
    const int32_t directionalCount = lights.counts[kActiveDirectional];
    for (int32_t i = 0; i < directionalCount; ++i)
    {
        const ActiveLight& record = lights.lights[(size_t)i];
        if ((record.cullingMask & layerBit) == 0)
            continue;
        if (dropAuto && record.lightmapping == kLightmappingAuto)
            continue;
        out.push_back(i);
    }
    const int32_t total = (int32_t)lights.lights.size();
    for (int32_t i = directionalCount; i < total; ++i)
    {
        const ActiveLight& record = lights.lights[(size_t)i];
        if (dropAuto && record.lightmapping == kLightmappingAuto)
            continue;
        // The world boxes give a cheap first answer before the exact test in the renderer's local
        // space.
        if ((record.cullingMask & layerBit) == 0 || !IntersectAABBAABB(record.bounds, worldBounds))
            continue;
        const Light& light = *record.light;
        if (record.type == kLightSpot)
        {
            const float range = light.GetRange();
            Matrix4x4f projection, flip, a, b;
            // The near distance grows with the range but stays at least 0.0001: range 100 gives
            // 0.001, range 1 gives 0.0001.
            projection.SetPerspectiveCotan(light.GetConeCotangent(), std::max(0.00001f * range, 0.0001f), range);
            // The light shines along its +z axis while the projection looks down -z, so z is
            // mirrored first.
            flip.SetScale(Vector3f(1, 1, -1));
            MultiplyMatrices4x4(projection, flip, a);
            MultiplyMatrices4x4(a, light.GetWorldToLightMatrix(), b);
            // With localToWorld included, the extracted planes are in the renderer's local space,
            // where its box is aligned to the axes.
            MultiplyMatrices4x4(b, localToWorld, a);
            Plane planes[6];
            ExtractProjectionPlanes(a, planes);
            if (!IntersectAABBFrustum(localBounds, planes))
                continue;
        }
        else
        {
            // Takes the light's position into local space without a matrix inverse. Each axis
            // carries the scale once and the dot product brings it in again, hence the squared
            // inverse. At scale 2, an offset of 6 along x gives 12 x 0.25 = 3, and a range of 4
            // becomes 2. This relies on a uniform scale.
            const Vector3f d = light.GetWorldPosition() - localToWorld.GetPosition();
            const float s2 = inverseScale * inverseScale;
            const Vector3f p(s2 * Dot(localToWorld.GetAxisX(), d), s2 * Dot(localToWorld.GetAxisY(), d),
                             s2 * Dot(localToWorld.GetAxisZ(), d));
            if (!IntersectAABBSphere(localBounds, Sphere(p, light.GetRange() * inverseScale)))
                continue;
        }
        out.push_back(i);
    }
}

// With a null camera the active list is empty, but the per-renderer arrays are still built on
// request, with empty ranges.
void CullLightsForCamera(const Camera* camera, const CullingParameters& p, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    active.Clear();
    if (camera != nullptr)
    {
        LightCullingView view;
        MakeLightCullingView(*camera, p, view);
        // The camera's shadow culling block, when its culling prepared one, says where shadows fall.
        if (const ShadowCullData* shadow = static_cast<const ShadowCullData*>(results.shadowCullData))
        {
            view.position = shadow->cameraPosition;
            // A zero direction in the block keeps the camera's own, since the depth plane needs a
            // real direction.
            if (SqrMagnitude(shadow->viewDirection) > 0.0f)
                view.viewDirection = shadow->viewDirection;
            view.worldToClip = shadow->cullingViewProjection;
            view.shadowDistance = shadow->shadowDistance;
            view.shadowSphereCenter = shadow->shadowSphereCenter;
            view.shadowSphereRadius = shadow->shadowSphereRadius;
            view.shadowSphereValid = shadow->shadowSphereValid;
            view.shadowCullData = shadow;
        }
        CullLights(p, view, active);
    }
    // On this return lightIndices and lightOffsets keep their previous contents.
    if (!p.buildPerRendererLightLists)
        return;
    const size_t count = results.visibleNodes.size();
    results.lightIndices.clear();
    results.lightIndices.reserve(count * 3);
    // The extra entry closes the last range: node j owns the indices from lightOffsets[j] up to,
    // but not including, lightOffsets[j + 1]. Nodes with 2, 0 and 3 lights give 0, 2, 2, 5.
    results.lightOffsets.resize_initialized(count + 1, 0);
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dual = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    for (size_t j = 0; j < count; ++j)
    {
        // Written before the empty check so that skipped nodes also get a valid, empty range.
        results.lightOffsets[j] = (int32_t)results.lightIndices.size();
        if (active.lights.empty())
            continue;
        RendererBase& renderer = *results.visibleNodes[j].renderer;
        AABB world, local;
        renderer.GetWorldAABB(world);
        renderer.GetLocalAABB(local);
        const int32_t layer = renderer.GetLayer();
        // A layer outside 0 to 31 gets no bit, so it matches no culling mask and receives no
        // lights; the check also prevents an invalid shift.
        const uint32_t layerBit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
        CullLightsForRenderer(active, world, local, renderer.GetWorldMatrix(), renderer.GetInverseScale(), layerBit,
                              renderer.IsLightmappedForRendering(), dual, results.lightIndices);
    }
    results.lightOffsets[count] = (int32_t)results.lightIndices.size();
}
