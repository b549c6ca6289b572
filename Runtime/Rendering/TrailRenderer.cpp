/*
 * Records the object's world positions over time and draws them as a line strip. A transform
 * change only raises a flag; the per-frame UpdateSceneRegistration then expires old points, adds a
 * new one and enlarges the world box. UpdateTransformInfo turns that box into the renderer's
 * bounds, and Render replaces it with the extent actually drawn. Points are kept newest first, an
 * order that expiry, spacing and drawing all depend on.
 */
#include "Runtime/Rendering/TrailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/LineRenderer.h"

KAVRA_IMPLEMENT_SERIALIZE(TrailRenderer)

namespace
{
// The cast relies on the handler being registered for ClassID_TrailRenderer only.
void HandleTrailTransformChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

Transform* GameObjectTransform(Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}
} // namespace

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode)
{
    for (ColorRGBA32& color : m_Colors.colors)
        color = ColorRGBA32(0, 0, 0, 0);
}

void TrailRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_TrailRenderer, kOnTransformChanged, &HandleTrailTransformChanged, ParamInt);
}

// Only notes the move, so several changes within a frame lead to at most one new point.
void TrailRenderer::OnTransformChanged()
{
    TransformChanged();
    m_Moved = true;
}

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = ColorRGBA32(255, 255, 255, 255);
    // The fifth and last colour has zero alpha, which makes the oldest end fade out.
    m_Colors.colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Lets the next update place a first point even if the object has not moved.
    m_Moved = true;
    m_Points.clear();
}

float TrailRenderer::HalfWidth() const
{
    const float width = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
    return std::isfinite(width) ? width : 0.0f;
}

void TrailRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    const TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? (float)time->GetActiveClock().currentTime : 0.0f;
    // A lifetime that is not a number would keep every point forever; it lets them go at once.
    const float lifetime = std::isnan(m_Time) ? 0.0f : m_Time;
    // The oldest point is at the back, so the loop can stop at the first one still alive. With a
    // lifetime of 5, a point from time 10 remains at 15 and goes just after.
    while (!m_Points.empty() && now > m_Points.back().time + lifetime)
        m_Points.pop_back();
    if (m_Moved)
    {
        if (Transform* transform = GameObjectTransform(*this))
        {
            const Vector3f p = transform->GetPosition();
            // Compares squared lengths to avoid a root: a distance of 0.1 means more than 0.01.
            // The empty test must come first, as front() needs a point; after this step there is
            // one.
            if (m_Points.empty() || SqrMagnitude(m_Points.front().position - p) > m_MinVertexDistance * m_MinVertexDistance)
                m_Points.push_front(TrailPoint{p, now});
            const float h = HalfWidth();
            const Vector3f& newest = m_Points.front().position;
            // The box can only grow here, by half the width on each side; Render later shrinks it
            // to fit.
            m_WorldBox.Encapsulate(newest - Vector3f(h, h, h));
            m_WorldBox.Encapsulate(newest + Vector3f(h, h, h));
            BoundsChanged();
        }
    }
    // A trail must first reach two points before autodestruct applies, so a new object isn't
    // destroyed before it has moved.
    if (m_Points.size() > 1)
        m_HadPoints = true;
    else if (m_Autodestruct && m_HadPoints && IsWorldPlaying())
    {
        if (GameObject* go = GetGameObjectPtr())
            DestroyObjectDelayed(go, -100.0f);
    }
    SetRendererListMembership(true);
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform* transform = GameObjectTransform(*this);
    m_InverseScale = 1.0f;
    if (transform != nullptr)
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
    else
    {
        m_WorldMatrix.SetIdentity();
        m_TransformType = kNoScale;
    }
    // Points are world positions, so the world box comes first and the local one is derived from
    // it, by undoing position and rotation but not scale.
    m_WorldAABB = AABB(m_WorldBox.GetCenter(), m_WorldBox.GetExtent());
    if (transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        InverseTransformAABBByPosRot(m_WorldAABB, position, rotation, m_LocalAABB);
    }
    else
        m_LocalAABB = m_WorldAABB;
}

void TrailRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    const size_t n = m_Points.size();
    Transform* transform = GameObjectTransform(*this);
    // A strip needs two points, and the count must fit the int32_t passed on below.
    if (n < 2 || n > (size_t)INT32_MAX || transform == nullptr)
        return;
    dynamic_array<Vector3f> points(kMemTempAlloc);
    points.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = m_Points[i].position;
    // The ribbon always starts at the object, also between added points.
    points[0] = transform->GetPosition();
    MinMaxAABB drawn;
    // The gradient pointer is lent to the shared parameters for this call only and cleared even
    // when drawing fails.
    m_Parameters.gradient = &m_Colors;
    const bool ok = DrawLineStrip(m_Parameters, points.data(), (int32_t)n, &drawn, *this, bindings);
    m_Parameters.gradient = nullptr;
    if (!ok)
        return;
    // Widens the drawn box by half the larger width: widths 1 and 0.2 add 0.5 on each side.
    const float h = HalfWidth();
    const MinMaxAABB grown(drawn.GetMin() - Vector3f(h, h, h), drawn.GetMax() + Vector3f(h, h, h));
    // Bounds are reported as changed only when the box really differs, sparing a still trail the
    // update.
    if (!(grown.GetMin() == m_WorldBox.GetMin()) || !(grown.GetMax() == m_WorldBox.GetMax()))
    {
        m_WorldBox = grown;
        BoundsChanged();
    }
}
