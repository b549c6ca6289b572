#pragma once
// Where the script runtime keeps the fields of KavraEngine.Collision and of the elements of its
// KavraEngine.ContactPoint array: taken from the runtime (a 64-bit process lays both out wider than
// their stated sizes), looked up once per pair of classes.
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

struct CollisionScriptLayout
{
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClassField* relativeVelocity = nullptr;
    MonoClassField* rigidbody = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* contacts = nullptr;
    // One ContactPoint in an array, and its fields' offsets inside that element.
    int32_t contactSize = 0;
    int32_t pointOffset = -1;
    int32_t normalOffset = -1;
    int32_t thisColliderOffset = -1;
    int32_t otherColliderOffset = -1;
};

// The layout of the loaded engine assembly's classes; null (logged once per assembly) when a class
// or field is missing or does not have the type the engine writes.
const CollisionScriptLayout* GetCollisionScriptLayout();
