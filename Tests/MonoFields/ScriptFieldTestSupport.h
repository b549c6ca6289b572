#pragma once
// The script runtime of the script-field tests: started once for the program with the engine
// assembly and the tests' C# (FieldScripts.dll) loaded by a script runtime manager, and record bindings for the classes whose engine side is not built yet
// (RectOffset, GUIStyle) plus attach hooks for curves and gradients. Helpers run each transfer kind
// over a managed instance in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "MonoFields/ScriptFieldTestRecords.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// --- Expected values ---

struct FieldCase
{
    const char* field;
    const char* expected;
};
// What AllTypes.Fill stores (references aside), as read back: null strings read as empty strings,
// null list elements as the new elements the walk made.
extern const FieldCase kAllTypesFilled[42];

// --- Engine objects ---

GameObject* NewFieldTestGameObject();
// Gives the game object a transform and stores it at pathID of the writer's file (a stored game
// object without one gets one, with an error, from the loader's consistency check). The caller
// deletes the transform before the game object.
Transform* AddStoredFieldTestTransform(SerializedFileWriter& writer, GameObject& gameObject, int32_t pathID);
// The run-time script asset of a test class (made once, kept).
MonoScript* FieldTestScript(const char* className);
// A script component (without game object) bound to the script of the instance's class, with the
// instance as its script instance.
MonoBehaviour* NewFieldTestBehaviour(MonoObject* scriptInstance);
// The object's wrapper (made on first request).
MonoObject* WrapperOf(Object& object);
// The folder of the program's data (Managed/ and files the tests write).
std::string FieldTestDataPath(const std::string& relative);

// --- Managed side ---

MonoManager& GetFieldTestManager();
// A class of the tests' C# (namespace FieldTests).
MonoClass* FieldClass(const char* name);
// A new instance with its constructor run.
MonoObject* NewScriptInstance(const char* className);
void CallScriptMethod(MonoObject* instance, const char* method);
// The field's value as the C# formatter writes it (FieldTests.Text.Field).
std::string FieldText(MonoObject* instance, const char* field);
MonoObject* GetObjectField(MonoObject* instance, const char* field);
void SetObjectField(MonoObject* instance, const char* field, MonoObject* value);
int32_t GetIntField(MonoObject* instance, const char* field);
void SetIntField(MonoObject* instance, const char* field, int32_t value);

// --- Transfers of one instance's fields, in memory ---

dynamic_array<uint8_t> WriteScriptFields(MonoObject* instance, uint32_t flags = 0);
// Returns the reader's end position.
size_t ReadScriptFields(dynamic_array<uint8_t>& bytes, MonoObject* instance, uint32_t flags = 0);
size_t ReadScriptFieldsSwapped(dynamic_array<uint8_t>& bytes, MonoObject* instance);
// The tree under a "Base" "MonoBehaviour" root.
void BuildScriptTree(MonoClass* klass, MonoObject* instance, TypeTree& tree);
void ConvertScriptFields(const TypeTree& stored, dynamic_array<uint8_t>& bytes, MonoObject* instance, uint32_t flags = 0);
void RemapScriptFields(MonoObject* instance, ReferenceRemapFunctor& functor, bool writeBack);
// Native-order bytes in the other byte order, along the tree.
dynamic_array<uint8_t> SwapScriptBytes(const TypeTree& tree, const dynamic_array<uint8_t>& bytes);
// The readers a written instance goes back through: as written, byte-swapped, or converted along
// the stored tree.
enum ReaderKind
{
    kDirect,
    kSwapped,
    kConverting,
};
// Writes source's fields and reads them into target with the reader (the end position expected).
void ReadScriptFieldsWith(ReaderKind kind, MonoObject* source, MonoObject* target);

// The node at a path of child names separated by '/' below the root; null when missing.
const TypeTree* FindNode(const TypeTree& root, const std::string& path);
// The root's children's names, in order.
std::vector<std::string> ChildNames(const TypeTree& node);

// The native record of a managed RectOffset, GUIStyle, AnimationCurve or Gradient (null when none).
template<class Record>
Record* RecordOf(MonoObject* object)
{
    return object != nullptr ? *reinterpret_cast<Record**>(reinterpret_cast<char*>(object) + sizeof(MonoObject)) : nullptr;
}
