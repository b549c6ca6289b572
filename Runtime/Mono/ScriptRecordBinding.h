#pragma once
// The managed classes of the script API whose objects wrap a native record: AnimationCurve,
// Gradient, RectOffset and GUIStyle. The record's address is the managed object's first field after
// the object header. Script-field serialization moves such a field's record with the record's own
// transfer, which the subsystem owning the record registers here. AnimationCurve and Gradient are
// registered by default (their records are the math layer's). RectOffset and GUIStyle records
// belong to the GUI, which registers them when it exists; until then fields of those two classes
// are not stored.
#include <cstdint>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

enum ScriptRecordClass : int32_t
{
    kScriptRecordAnimationCurve = 0,
    kScriptRecordGradient = 1,
    kScriptRecordRectOffset = 2,
    kScriptRecordGUIStyle = 3,
    kScriptRecordClassCount = 4,
};

struct ScriptRecordBinding
{
    // The stored type name ("AnimationCurve", "GradientNEW", "RectOffset", "GUIStyle").
    const char* typeName;
    // A default record, its release, and a copy of one record over another.
    void* (*create)();
    void (*destroy)(void* record);
    void (*copy)(void* destination, const void* source);
    // The record's fields, one function per transfer kind. The caller opens and closes the record's
    // node where the kind has nodes (type trees and converting reads).
    void (*write)(void* record, DirectWriter& transfer);
    void (*read)(void* record, DirectReader& transfer);
    void (*readSwapped)(void* record, DirectReaderSwapped& transfer);
    void (*convert)(void* record, ConvertingReader& transfer);
    void (*describe)(void* record, TypeTreeBuilder& transfer);
    // Null when the record holds no reference.
    void (*remap)(void* record, ReferenceRemapTransfer& transfer);
    // Gives a managed object that has no record a new one owned by the object (what the class's own
    // constructor does once the class's bindings exist); false when it cannot. Null: never.
    bool (*attach)(MonoObject* object);
};

// The registered binding of a class; null when there is none. Main thread, at start-up.
const ScriptRecordBinding* GetScriptRecordBinding(ScriptRecordClass which);
// Replaces the binding (null removes it); returns the previous one. The binding must outlive its use.
const ScriptRecordBinding* SetScriptRecordBinding(ScriptRecordClass which, const ScriptRecordBinding* binding);

// The record behind a managed object of one of these classes; null for a null object or none.
inline void* GetScriptRecordPointer(MonoObject* object)
{
    if (object == nullptr)
        return nullptr;
    void* record;
    __builtin_memcpy(&record, reinterpret_cast<char*>(object) + sizeof(MonoObject), sizeof(record));
    return record;
}
// A native address, not a managed reference: no write barrier.
inline void SetScriptRecordPointer(MonoObject* object, void* record)
{
    __builtin_memcpy(reinterpret_cast<char*>(object) + sizeof(MonoObject), &record, sizeof(record));
}

// The binding functions of a record type with a member template Transfer (its fields only), a
// default constructor and copy assignment; attach stays null. Records without references clear remap.
template<class Record>
ScriptRecordBinding MakeScriptRecordBinding(const char* typeName)
{
    ScriptRecordBinding binding = {};
    binding.typeName = typeName;
    binding.create = []() -> void* { return KAVRA_NEW(Record, kMemMono)(); };
    binding.destroy = [](void* record) {
        Record* typed = static_cast<Record*>(record);
        KAVRA_DELETE(typed, kMemMono);
    };
    binding.copy = [](void* destination, const void* source) {
        *static_cast<Record*>(destination) = *static_cast<const Record*>(source);
    };
    binding.write = [](void* record, DirectWriter& transfer) { static_cast<Record*>(record)->Transfer(transfer); };
    binding.read = [](void* record, DirectReader& transfer) { static_cast<Record*>(record)->Transfer(transfer); };
    binding.readSwapped = [](void* record, DirectReaderSwapped& transfer) {
        static_cast<Record*>(record)->Transfer(transfer);
    };
    binding.convert = [](void* record, ConvertingReader& transfer) { static_cast<Record*>(record)->Transfer(transfer); };
    binding.describe = [](void* record, TypeTreeBuilder& transfer) { static_cast<Record*>(record)->Transfer(transfer); };
    binding.remap = [](void* record, ReferenceRemapTransfer& transfer) { static_cast<Record*>(record)->Transfer(transfer); };
    return binding;
}
