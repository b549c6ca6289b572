// Script components written by the writer tool into serialized files and loaded through the asset
// file manager as the player loads them: with and without type trees, in both byte orders, on the
// main thread and through the loading path; from live C# instances and from described field lists
// (changed scripts, damaged counts).
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>

#include "MonoFields/ScriptFieldTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/ScriptBehaviourWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"

namespace
{
// Path IDs of every written file.
constexpr int32_t kScriptPath = 1;
constexpr int32_t kBehaviourPath = 2;
constexpr int32_t kGameObjectPath = 3;
constexpr int32_t kDestroyedPath = 4;
constexpr int32_t kTransformPath = 5;

int s_FileCount = 0;

struct LoadedFile
{
    std::string path;
    std::vector<int32_t> instanceIDs; // by path ID - 1
};

// Writes the script asset of the class and a game object around the behaviour the caller adds,
// plus an entry of a destroyed object; the behaviour's references map to those path IDs.
template<class AddBehaviour>
std::string WriteScene(const char* className, const SerializedFileWriterOptions& options, AddBehaviour addBehaviour)
{
    SerializedFileWriter writer(options);
    MonoScript* script = FieldTestScript(className);
    GameObject* gameObject = NewFieldTestGameObject();
    writer.MapReference(script->GetInstanceID(), 0, kScriptPath);
    writer.MapReference(gameObject->GetInstanceID(), 0, kGameObjectPath);
    EXPECT_TRUE(writer.AddObject(kScriptPath, ClassID_MonoScript, *script));
    Transform* transform = AddStoredFieldTestTransform(writer, *gameObject, kTransformPath);
    EXPECT_TRUE(writer.AddObject(kGameObjectPath, ClassID_GameObject, *gameObject));
    addBehaviour(writer, *script, *gameObject);
    const uint8_t nothing[4] = {};
    writer.AddObjectData(kDestroyedPath, ClassID_GameObject, ClassID_GameObject, nothing, 0, true);
    DeleteObjectInternal(transform);
    DeleteObjectInternal(gameObject);
    const std::string path = FieldTestDataPath("scene" + std::to_string(++s_FileCount));
    EXPECT_TRUE(writer.WriteToFile(path));
    return path;
}

// Loads every object of the file, on the main thread or through the loading path (read as for
// the loading thread, then integrated).
LoadedFile LoadScene(const std::string& path, bool loadingPath)
{
    LoadedFile loaded{path, {}};
    AssetFileManager& files = GetAssetFileManager();
    std::vector<int32_t> fileIDs = {kScriptPath, kBehaviourPath, kGameObjectPath, kTransformPath};
    loaded.instanceIDs.assign(fileIDs.size(), 0);
    if (loadingPath)
    {
        EXPECT_EQ(files.LoadFileCompletelyThreaded(path, fileIDs.data(), loaded.instanceIDs.data(),
                                                   (int32_t)fileIDs.size(), true, nullptr),
                  0);
        files.IntegrateAllThreadedObjects();
    }
    else
    {
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            loaded.instanceIDs[i] = files.GetInstanceIDFromPathAndFileID(path, fileIDs[i]);
            EXPECT_NE(Object::IDToPointer(loaded.instanceIDs[i]), nullptr) << fileIDs[i];
        }
    }
    return loaded;
}

MonoBehaviour* LoadedBehaviour(const LoadedFile& file)
{
    return dynamic_cast<MonoBehaviour*>(Object::IDToPointerNoLoad(file.instanceIDs[kBehaviourPath - 1]));
}

void UnloadScene(const LoadedFile& file)
{
    for (int32_t instanceID : file.instanceIDs)
        if (Object* object = Object::IDToPointerNoLoad(instanceID))
            DeleteObjectInternal(object);
    GetAssetFileManager().UnloadStream(file.path);
}

struct Layout
{
    const char* name;
    bool typeTrees;
    bool bigEndian;
    bool loadingPath;
};
const Layout kLayouts[] = {
    {"trees", true, false, false},
    {"no trees", false, false, false},
    {"big-endian trees", true, true, false},
    {"big-endian, no trees", false, true, false},
    {"trees, loading path", true, false, true},
    {"no trees, loading path", false, false, true},
};
} // namespace

TEST(ScriptBehaviourFiles, LiveInstanceWrittenAndLoaded)
{
    for (const Layout& layout : kLayouts)
    {
        SCOPED_TRACE(layout.name);
        SerializedFileWriterOptions options;
        options.typeTrees = layout.typeTrees;
        options.bigEndian = layout.bigEndian;
        const std::string path = WriteScene("AllTypes", options, [](SerializedFileWriter& writer, MonoScript&, GameObject& gameObject) {
            MonoObject* instance = NewScriptInstance("AllTypes");
            CallScriptMethod(instance, "Fill");
            SetObjectField(instance, "target", WrapperOf(gameObject));
            MonoArray* targets = mono_array_new(mono_domain_get(), mono_object_get_class(WrapperOf(gameObject)), 2);
            mono_array_setref(targets, 0, WrapperOf(gameObject));
            SetObjectField(instance, "targets", reinterpret_cast<MonoObject*>(targets));
            // The engine's own script component writes itself.
            MonoBehaviour* behaviour = NewFieldTestBehaviour(instance);
            EXPECT_TRUE(writer.AddObject(kBehaviourPath, ClassID_MonoBehaviour, *behaviour));
            DeleteObjectInternal(behaviour);
        });
        LogCapture log;
        LoadedFile file = LoadScene(path, layout.loadingPath);
        MonoBehaviour* behaviour = LoadedBehaviour(file);
        ASSERT_NE(behaviour, nullptr);
        MonoObject* instance = behaviour->GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(mono_object_get_class(instance), FieldClass("AllTypes"));
        for (const FieldCase& field : kAllTypesFilled)
            EXPECT_EQ(FieldText(instance, field.field), field.expected) << field.field;
        const std::string gameObject = "#" + std::to_string(file.instanceIDs[kGameObjectPath - 1]);
        EXPECT_EQ(FieldText(instance, "target"), gameObject);
        EXPECT_EQ(FieldText(instance, "targets"), "[" + gameObject + ",null]");
        EXPECT_EQ(log.Text(), "");
        UnloadScene(file);
    }
}

TEST(ScriptBehaviourFiles, ChangedScriptLoadsWhatStillMatches)
{
    // Data written for an older ChangedAfter: an extra field, a retyped one, a reference to the
    // script asset where a game object is expected, a reference to a destroyed object, and the
    // field of a nested class with a field more than the class has now.
    SerializedFileWriterOptions options;
    const std::string path = WriteScene("ChangedAfter", options, [](SerializedFileWriter& writer, MonoScript& script, GameObject& gameObject) {
        StoredScriptBehaviour stored;
        stored.behaviour.script = script.GetInstanceID();
        stored.Int("kept", 5)
            .Int("removed", 9)
            .Int("retyped", 12)
            .Double("added", 1.5)
            .IntArray("numbers", {7, 8, 9})
            .Reference("target", "MonoScript", script.GetInstanceID())
            .Reference("missingTarget", "GameObject", -77)
            .BeginNested("leaf", "Leaf")
            .Int("number", 31)
            .Float("gone", 2)
            .String("word", "stored")
            .EndNested()
            .Byte("narrowed", 200)
            .String("newName", "stored name");
        EXPECT_TRUE(writer.AddObject(kBehaviourPath, ClassID_MonoBehaviour, stored));
    });
    LogCapture log;
    LoadedFile file = LoadScene(path, false);
    MonoBehaviour* behaviour = LoadedBehaviour(file);
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    const FieldCase cases[] = {
        {"kept", "5"},
        {"retyped", "12"},
        // Stored as a double, not converted to an int: the value stays.
        {"added", "42"},
        {"numbers", "[7,8,9]"},
        {"missingInts", "[]"},
        {"missingWords", "[\"keep\"]"},
        {"leaf", "{31,\"stored\"}"},
        {"missingLeaf", "{8,\"eight\"}"},
        {"narrowed", "200"},
        {"newName", "\"stored name\""},
        // A reference to an object of another type, and one that nothing holds: null.
        {"target", "null"},
        {"missingTarget", "null"},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(FieldText(instance, c.field), c.expected) << c.field;
    EXPECT_EQ(log.Text(), "");
    UnloadScene(file);
}

TEST(ScriptBehaviourFiles, DamagedCountsAreReportedNotTrusted)
{
    struct DamageCase
    {
        const char* name;
        std::optional<int32_t> intCount;
        std::optional<int32_t> stringCount;
    };
    const DamageCase cases[] = {
        {"huge int count", 0x7FFFFFFF, std::nullopt},
        {"negative int count", -5, std::nullopt},
        {"huge string count", std::nullopt, 0x40000000},
        {"count past the end", std::nullopt, 3},
    };
    for (bool typeTrees : {true, false})
    {
        for (const DamageCase& damage : cases)
        {
            SCOPED_TRACE(std::string(damage.name) + (typeTrees ? ", trees" : ", no trees"));
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            const std::string path = WriteScene("Counts", options, [&](SerializedFileWriter& writer, MonoScript& script, GameObject&) {
                StoredScriptBehaviour stored;
                stored.behaviour.script = script.GetInstanceID();
                stored.IntArray("ints", {1, 2}, damage.intCount)
                    .String("text", "")
                    .StringArray("texts", {"a"}, damage.stringCount);
                EXPECT_TRUE(writer.AddObject(kBehaviourPath, ClassID_MonoBehaviour, stored));
            });
            LogCapture log(LogCapture::kQuietConsole);
            LoadedFile file = LoadScene(path, false);
            MonoBehaviour* behaviour = LoadedBehaviour(file);
            ASSERT_NE(behaviour, nullptr);
            ASSERT_NE(behaviour->GetInstance(), nullptr);
            EXPECT_NE(log.Text().find("is corrupted"), std::string::npos) << log.Text();
            // Nothing was made from a damaged count.
            const std::string ints = FieldText(behaviour->GetInstance(), "ints");
            const std::string texts = FieldText(behaviour->GetInstance(), "texts");
            EXPECT_LE(ints.size(), 8u) << ints;
            EXPECT_LE(texts.size(), 16u) << texts;
            UnloadScene(file);
        }
    }
}
