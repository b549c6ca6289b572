/*
 * Keeps the 2D physics settings within the limits the simulation needs and passes gravity on to
 * the running world. Loading, consistency checks and resets all leave a collision matrix of 32
 * rows, which the layer functions then index directly. Gravity is pushed into Box2D when set,
 * while the other values are simply stored for their readers.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DManager.h"

KAVRA_IMPLEMENT_SERIALIZE(Physics2DSettings)

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromContext(ManagerContext::kPhysics2DSettings));
}
Physics2DSettings& GetPhysics2DSettings()
{
    // Not checked for null, so callers must know that the settings are loaded; others use the
    // pointer version.
    return *GetPhysics2DSettingsPtr();
}

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f)
{
    // The new rows hold garbage until the loop fills them. All bits set means that each layer
    // collides with every other and with itself.
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFFu;
}

void Physics2DSettings::CompleteLayerMatrix()
{
    // With 20 stored rows, rows 20 to 31 are filled in; with 40, the resize cuts to 32 and the
    // loop does nothing.
    const size_t stored = std::min<size_t>(m_LayerCollisionMatrix.size(), kLayerCount);
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (size_t i = stored; i < kLayerCount; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
}

void Physics2DSettings::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // The layer queries index the rows unchecked.
    CompleteLayerMatrix();
    // Sends the loaded value to the world, or replaces it with the default if it is not finite.
    SetGravity(m_Gravity);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_VelocityIterations = std::max(1, m_VelocityIterations);
    m_PositionIterations = std::max(1, m_PositionIterations);
    CompleteLayerMatrix();
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = 0xFFFFFFFFu;
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // A non-finite gravity would fill every body with NaN.
    if (!Box2DAdapter::IsFinite(gravity))
    {
        ErrorString("2D gravity must be finite");
        // A bad argument normally leaves the old gravity in force; the stored value itself can be
        // bad when PostLoad passes it in.
        if (!Box2DAdapter::IsFinite(m_Gravity))
            m_Gravity = Vector2f(0.0f, -9.81f);
        return;
    }
    m_Gravity = gravity;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(gravity.x, gravity.y));
    // Zero gravity sets no resting body in motion, so sleeping bodies may sleep on.
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    // Box2D does not apply gravity to sleeping bodies, so those it affects are woken; static and
    // kinematic bodies ignore it.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            Box2DAdapter::Wake(*body);
}

void Physics2DSettings::SetVelocityIterations(int32_t iterations)
{
    if (iterations != m_VelocityIterations)
        m_VelocityIterations = std::max(1, iterations);
}

void Physics2DSettings::SetPositionIterations(int32_t iterations)
{
    if (iterations != m_PositionIterations)
        m_PositionIterations = std::max(1, iterations);
}

void Physics2DSettings::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringFormat("layer numbers must be between 0 and %d", (int)kLayerCount);
        return;
    }
    if (ignore)
    {
        // Both rows change together to keep the matrix symmetric: for layers 3 and 5, row 3 loses
        // bit 5 and row 5 loses bit 3.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringFormat("layer numbers must be between 0 and %d", (int)kLayerCount);
        return false;
    }
    // A set bit means "collides", so the answer is its inverse.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}
