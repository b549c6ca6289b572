#pragma once
// The script-side Collision2D of one receiver of a 2D collision message, and where the script
// runtime keeps the fields of KavraEngine.Collision2D and of the ContactPoint2D elements of its
// array: taken from the runtime, since a 64-bit process lays ContactPoint2D out in 32 bytes, not the
// 24 of a 32-bit one.
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

struct Collision2DRecord;

struct Collision2DScriptLayout
{
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClassField* rigidbody = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* contacts = nullptr;
    MonoClassField* relativeVelocity = nullptr;
    // One ContactPoint2D in an array, and its fields' offsets inside that element.
    int32_t contactSize = 0;
    int32_t pointOffset = -1;
    int32_t normalOffset = -1;
    int32_t colliderOffset = -1;
    int32_t otherColliderOffset = -1;
};

// The layout of the loaded engine assembly's classes; null (logged once per assembly) when a class
// or field is missing or does not have the type the engine writes.
const Collision2DScriptLayout* GetCollision2DScriptLayout();

// The Collision2D for the receiver the record's flip names: with flip set the message goes to
// collider A, which sees B as the object it hit. Null without the managed classes.
MonoObject* CreateManagedCollision2D(const Collision2DRecord& record);

// Hands the script host's message forwarder the 2D collisions (at the 2D world's start-up), and
// takes it back (at its shut-down).
void InstallCollision2DScriptServices();
void RemoveCollision2DScriptServices();
