// The engine assembly holds every class and method that the engine looks up by name as required,
// and the managed layouts that native code reads directly.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Mono/InternalCallTestSupport.h"

namespace
{
// One row is one lookup: the class is searched for in the image that ImageFor picks, and the
// method, if given, in that class. A class with several required methods takes several rows, as
// StackTraceUtility does with four.
struct RequiredEntry
{
    const char* nameSpace;
    const char* className;
    const char* method; // null: the class itself
};

// The required entries of the engine's common-class table, in its order.
const RequiredEntry kRequiredEntries[] = {
    {"KavraEngine", "MonoBehaviour", nullptr},
    {"KavraEngine", "Component", nullptr},
    {"KavraEngine", "ScriptableObject", nullptr},
    {"KavraEngine", "Vector2", nullptr},
    {"KavraEngine", "Vector3", nullptr},
    {"KavraEngine", "Vector4", nullptr},
    {"KavraEngine", "Rect", nullptr},
    {"KavraEngine", "RectOffset", nullptr},
    {"KavraEngine", "Quaternion", nullptr},
    {"KavraEngine", "Matrix4x4", nullptr},
    {"KavraEngine", "Bounds", nullptr},
    {"KavraEngine", "Resolution", nullptr},
    {"KavraEngine", "Particle", nullptr},
    {"KavraEngine", "Color", nullptr},
    {"KavraEngine", "Color32", nullptr},
    {"KavraEngine", "Camera", nullptr},
    {"KavraEngine", "RenderTexture", nullptr},
    {"KavraEngine", "LayerMask", nullptr},
    {"KavraEngine", "SerializeField", nullptr},
    {"KavraEngine", "WaitForSeconds", nullptr},
    {"KavraEngine", "WaitForFixedUpdate", nullptr},
    {"KavraEngine", "WaitForEndOfFrame", nullptr},
    {"KavraEngine", "CharacterInfo", nullptr},
    {"KavraEngine", "Font", "InvokeFontTextureRebuildCallback_Internal"},
    {"KavraEngine", "AssetBundleCreateRequest", nullptr},
    {"KavraEngine", "Coroutine", nullptr},
    {"KavraEngine", "Event", nullptr},
    {"KavraEngine", "Object", nullptr},
    {"KavraEngine", "HideInInspector", nullptr},
    {"KavraEngine", "SerializePrivateVariables", nullptr},
    {"KavraEngine", "GUIStyle", nullptr},
    {"KavraEngine", "AnimationCurve", nullptr},
    {"KavraEngine", "Keyframe", nullptr},
    {"KavraEngine", "BoneWeight", nullptr},
    {"KavraEngine", "SetupCoroutine", "InvokeMember"},
    {"KavraEngine", "SetupCoroutine", "InvokeStatic"},
    {"KavraEngine", "AttributeHelperEngine", "CheckIsEditorScript"},
    {"KavraEngine", "StackTraceUtility", "ExtractStackTrace"},
    {"KavraEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal"},
    {"KavraEngine", "StackTraceUtility", "PostprocessStacktrace"},
    {"System.Collections", "IEnumerator", "MoveNext"},
    {"KavraEngine", "Application", "CallLogCallback"},
    {"KavraEngine", "AttributeHelperEngine", "GetRequiredComponents"},
    {"KavraEngine", "GUIUtility", "BeginGUI"},
    {"KavraEngine", "GUIUtility", "EndGUI"},
    {"KavraEngine", "GUI", "CallWindowDelegate"},
    {"KavraEngine", "AnimationEvent", nullptr},
    {"KavraEngine", "AssetBundleRequest", nullptr},
    {"KavraEngine", "AsyncOperation", nullptr},
    {"KavraEngine", "CacheIndex", nullptr},
    {"KavraEngine", "Event", "Internal_MakeMasterEventCurrent"},
    {"KavraEngine", "SendMouseEvents", "DoSendMouseEvents"},
    {"KavraEngine", "StackTraceUtility", "SetProjectFolder"},
    {"KavraEngine", "Gradient", nullptr},
    {"KavraEngine", "GradientColorKey", nullptr},
    {"KavraEngine", "GradientAlphaKey", nullptr},
    {"KavraEngine", "AnimatorStateInfo", nullptr},
    {"KavraEngine", "AnimatorTransitionInfo", nullptr},
    {"KavraEngine", "AnimationInfo", nullptr},
    {"KavraEngine", "SkeletonBone", nullptr},
    {"KavraEngine", "HumanBone", nullptr},
    {"KavraEngine", "Display", nullptr},
    {"KavraEngine", "Display", "RecreateDisplayList"},
    {"KavraEngine", "Display", "FireDisplaysUpdated"},
};

// Rounds a size up to the next multiple of the pointer size, as the runtime pads a struct that
// holds references. With 8-byte pointers 52 becomes 59 / 8 * 8 = 56, while 16 stays 16.
constexpr int32_t PointerAligned(size_t bytes)
{
    return int32_t((bytes + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*));
}

// rfind with position 0 can match only at the start, so this is a prefix test:
// "System.Collections" goes to the core library, and "KavraEngine" to the engine image.
MonoImage* ImageFor(const char* nameSpace)
{
    return std::string(nameSpace).rfind("System", 0) == 0 ? mono_get_corlib() : GetScriptTestEngineImage();
}
}

TEST(CommonClassLookup, EveryRequiredClassAndMethodIsFound)
{
    // Missing entries are reported with EXPECT, so one run lists them all. The method lookup is
    // skipped when the class is null, since there is nothing to search.
    for (const RequiredEntry& entry : kRequiredEntries)
    {
        MonoClass* klass = FindTestClass(ImageFor(entry.nameSpace), entry.nameSpace, entry.className);
        EXPECT_NE(klass, nullptr) << "Unable to find type " << entry.nameSpace << "." << entry.className;
        if (klass != nullptr && entry.method != nullptr)
        {
            // The lookup goes by name alone, so a method whose parameters have changed still
            // passes here.
            EXPECT_NE(FindTestMethod(klass, entry.method), nullptr)
                << "Unable to find method " << entry.method << " in " << entry.className;
        }
    }
}

// The subclass check accepts indirect bases too, so a new class placed between two of these would
// not fail the test. ASSERT guards both classes because the check needs them non-null, which also
// means the first missing class ends the test.
TEST(CommonClassLookup, EngineClassesDeriveFromTheirEngineBases)
{
    const struct
    {
        const char* derived;
        const char* base;
    } pairs[] = {
        {"Component", "Object"},       {"GameObject", "Object"},   {"Behaviour", "Component"},
        {"MonoBehaviour", "Behaviour"}, {"Camera", "Behaviour"},    {"ScriptableObject", "Object"},
        {"RenderTexture", "Texture"},  {"Texture", "Object"},      {"Font", "Object"},
        {"AssetBundleCreateRequest", "AsyncOperation"}, {"AssetBundleRequest", "AsyncOperation"},
    };
    for (const auto& pair : pairs)
    {
        MonoClass* derived = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", pair.derived);
        MonoClass* base = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", pair.base);
        ASSERT_NE(derived, nullptr) << pair.derived;
        ASSERT_NE(base, nullptr) << pair.base;
        // The false leaves interfaces out: only the chain of base classes counts.
        EXPECT_TRUE(mono_class_is_subclass_of(derived, base, false)) << pair.derived << " : " << pair.base;
    }
}

// Guards the field positions that native code relies on when it reads managed objects through raw
// memory. Moving, inserting or retyping a field in the C# class shifts the ones behind it, and
// shows up here as a wrong offset.
TEST(ManagedLayout, FieldsThatNativeCodeReadsComeFirstInOrder)
{
    // Offsets counted from the end of the object header.
    const struct
    {
        const char* className;
        const char* field;
        // Inherited fields count towards the offset. AssetBundleRequest derives from
        // AsyncOperation, whose m_Ptr takes the first pointer, so its own fields start at
        // sizeof(void*): 8, 16 and 24 with 8-byte pointers.
        size_t offset;
    } fields[] = {
        {"Object", "m_InstanceID", 0},
        {"Object", "m_CachedPtr", sizeof(void*)},
        {"WaitForSeconds", "m_Seconds", 0},
        {"Coroutine", "m_Ptr", 0},
        {"AsyncOperation", "m_Ptr", 0},
        {"AnimationCurve", "m_Ptr", 0},
        {"Gradient", "m_Ptr", 0},
        {"Event", "m_Ptr", 0},
        {"GUIStyle", "m_Ptr", 0},
        {"RectOffset", "m_Ptr", 0},
        {"AnimationEvent", "m_Ptr", 0},
        {"AssetBundleRequest", "m_AssetBundle", sizeof(void*)},
        {"AssetBundleRequest", "m_Path", 2 * sizeof(void*)},
        {"AssetBundleRequest", "m_Type", 3 * sizeof(void*)},
        // Value types (boxed): the order of their fields.
        {"Matrix4x4", "m10", 4},
        {"Matrix4x4", "m01", 16},
        {"Rect", "m_Height", 12},
        {"Bounds", "m_Extents", 12},
        {"Keyframe", "m_OutTangent", 12},
        {"BoneWeight", "m_BoneIndex0", 16},
        {"Particle", "m_Size", 24},
        {"Particle", "m_Color", 44},
        {"GradientColorKey", "time", 16},
        {"AnimatorStateInfo", "m_Loop", 20},
        {"AnimatorTransitionInfo", "m_NormalizedTime", 8},
        {"AnimationInfo", "m_Weight", 4},
        {"CharacterInfo", "uv", 4},
        {"CharacterInfo", "flipped", 48},
        {"SkeletonBone", "transformModified", sizeof(void*) + 40},
        {"HumanBone", "limit", 2 * sizeof(void*)},
        {"CacheIndex", "expires", sizeof(void*) + 4},
    };
    // The Matrix4x4 rows pin column order: m10 directly follows m00 at 4, and m01 opens the second
    // column after four floats, at 16.
    for (const auto& row : fields)
    {
        MonoClass* klass = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", row.className);
        ASSERT_NE(klass, nullptr) << row.className;
        MonoClass* owner = klass;
        MonoClassField* field = nullptr;
        // Tries the class itself and then each parent until the field turns up; a null field after
        // the loop means that no class in the chain has it. The step to the parent still runs
        // after a match, so owner must not be taken for the declaring class.
        for (; owner != nullptr && field == nullptr; owner = mono_class_get_parent(owner))
            field = mono_class_get_field_from_name(owner, row.field);
        ASSERT_NE(field, nullptr) << row.className << "." << row.field;
        // Mono counts field offsets from the start of the object, header included, and does so for
        // value types as well, so one formula serves all the rows. On a 64-bit build m_CachedPtr
        // is expected at 16 + 8 = 24.
        EXPECT_EQ(mono_field_get_offset(field), sizeof(MonoObject) + row.offset) << row.className << "." << row.field;
    }
}

// Complements the offsets above, which would miss a field added at the end of a struct. The two
// tables have to agree: Rect has m_Height at 12 and four bytes long, hence 16, and Particle has
// m_Color at 44 and 16 bytes long, hence 60.
TEST(ManagedLayout, ValueTypesHaveTheNativeRecordSizes)
{
    const struct
    {
        const char* className;
        // Signed, like the result of mono_class_value_size, so that the comparison does not mix
        // signed and unsigned.
        int32_t size;
    } types[] = {
        {"Vector2", 8},          {"Vector3", 12},          {"Vector4", 16},
        {"Quaternion", 16},      {"Matrix4x4", 64},        {"Rect", 16},
        {"Bounds", 24},          {"Color", 16},            {"Color32", 4},
        {"Keyframe", 16},        {"BoneWeight", 32},       {"Resolution", 12},
        {"Particle", 60},        {"GradientColorKey", 20}, {"GradientAlphaKey", 8},
        {"AnimatorStateInfo", 24}, {"AnimatorTransitionInfo", 12}, {"AnimationInfo", 8},
        {"LayerMask", 4},
        // With references: pointer-sized strings, the whole padded to pointer alignment.
        {"SkeletonBone", PointerAligned(sizeof(void*) + 44)},
        {"HumanBone", PointerAligned(2 * sizeof(void*) + 44)},
        {"CacheIndex", PointerAligned(sizeof(void*) + 8)},
    };
    for (const auto& row : types)
    {
        MonoClass* klass = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", row.className);
        ASSERT_NE(klass, nullptr) << row.className;
        // A struct turned into a class would be handled by reference, whatever its size, so this
        // is checked separately from the size.
        EXPECT_TRUE(mono_class_is_valuetype(klass)) << row.className;
        uint32_t alignment = 0;
        // This is the unboxed size, without the object header that the field offsets include.
        // SkeletonBone shows the padding: 8 + 44 = 52 bytes of fields give 56 with 8-byte
        // pointers. The alignment is received but not compared.
        EXPECT_EQ(mono_class_value_size(klass, &alignment), row.size) << row.className;
    }
}
