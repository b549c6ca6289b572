/*
 * Hooks 2D physics into the engine in two stages. RegisterModule_Physics2D hands over two function
 * pointers, one for the classes and one for the script bindings, and runs neither itself. When the
 * class function is later called, it gives Object the ID of each class, its RegisterClass function
 * and three callback slots. The first slot takes a start function and the last a cleanup function;
 * the middle one is null throughout.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DBindings.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PolygonColliderBase2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"

namespace
{
// The 14 classes of 2D physics, in this order; the settings' callbacks start and end the world.
void RegisterPhysics2DClasses()
{
    // Unlike the other callbacks here, these two are free functions and not members of the class
    // they are registered with. Moving them to another entry would tie the world's lifetime to
    // that class instead.
    Object::RegisterClassCallbacks(ClassID_Physics2DSettings, &Physics2DSettings::RegisterClass, &InitializePhysics2D,
                                   nullptr, &CleanupPhysics2D);
    Object::RegisterClassCallbacks(ClassID_Rigidbody2D, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Collider2D, &Collider2D::RegisterClass, &Collider2D::InitializeClass,
                                   nullptr, nullptr);
    // This collider has no class-wide state to set up or tear down, so all three slots are null;
    // only Collider2D has a start function among the colliders.
    Object::RegisterClassCallbacks(ClassID_CircleCollider2D, &CircleCollider2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_PolygonCollider2D, &PolygonCollider2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_PolygonColliderBase2D, &PolygonColliderBase2D::RegisterClass, nullptr,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_BoxCollider2D, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_EdgeCollider2D, &EdgeCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    // Besides the settings, this is the one entry with both a start and a cleanup function; keep
    // the two paired.
    Object::RegisterClassCallbacks(ClassID_Joint2D, &Joint2D::RegisterClass, &Joint2D::InitializeClass, nullptr,
                                   &Joint2D::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_SpringJoint2D, &SpringJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_DistanceJoint2D, &DistanceJoint2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_HingeJoint2D, &HingeJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_SliderJoint2D, &SliderJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_PhysicsMaterial2D, &PhysicsMaterial2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
} // namespace

void RegisterModule_Physics2D()
{
    // Passes the address without calling it, so no class exists yet when this returns.
    AddModuleClassRegistration(&RegisterPhysics2DClasses);
    AddModuleICallRegistration(&RegisterPhysics2DBindings);
}
