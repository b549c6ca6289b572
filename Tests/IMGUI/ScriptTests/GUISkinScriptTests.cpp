// GUI skins as the data writer stores them (a script asset of the engine's GUISkin class whose style
// fields hold the GUI's own style records), loaded through the asset-file manager on the real script
// runtime: the styles' records come back on the managed objects, the custom styles read from the
// current and the old field name, and the built-in skin is found through the built-in table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SampleGame/StoredGUISkin.h"
#include "Tools/SerializedFileWriter/ScriptBehaviourWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Passed by pointer to AddBehaviourTestModule just below. The textures module goes in as well
// because the skins' style states refer to Texture2D objects, which these tests create, write and
// load back.
void RegisterGUITestModules()
{
    RegisterModule_Textures();
    // The style records' bindings and the styles' internal calls (their constructors make records).
    RegisterModule_IMGUI();
}
// The initialiser is there for its call: it runs during static initialisation, so the modules are
// on the list before any test body starts.
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterGUITestModules);

// Path IDs inside a written file: the script is 1, the skin 2 or 11000, and the textures count up
// from 100. The ranges must stay apart, since each path ID names one object in the file.
constexpr int32_t kScriptPath = 1;
constexpr int32_t kFirstTexturePath = 100;

// The skin textures, made live under their names and written beside the skin.
struct SkinTextures
{
    // One live texture per name. The struct does not delete them; WriteSkin does so once the file
    // is written. A map iterates in name order, so the path IDs given out from it are the same on
    // every run.
    std::map<std::string, Texture2D*> byName;
};

// Callback for MakeGameSkin: context is the SkinTextures to fill. A name asked for twice yields
// the same texture and ID, so styles sharing a background share one stored object.
int32_t MakeTexture(void* context, const char* rowName)
{
    SkinTextures& textures = *static_cast<SkinTextures*>(context);
    // A reference to the map's slot: operator[] inserts a null pointer for a new name, and the
    // assignment below then stores the new texture in the map itself.
    Texture2D*& texture = textures.byName[rowName];
    if (texture == nullptr)
    {
        texture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        texture->Reset();
        texture->CreateImage(4, 4, kTexFormatRGBA32, 0);
        texture->SetName(rowName);
    }
    return texture->GetInstanceID();
}

// Makes a live script asset naming the engine's GUISkin class by class name, namespace and
// assembly. The caller has to delete it; WriteSkin does so after writing.
MonoScript* NewSkinScript()
{
    MonoScript* script = static_cast<MonoScript*>(
        Object::AllocateAndAssignInstanceID(MonoScript::Factory(kMemBaseObject, kCreateObjectDefault)));
    script->Reset();
    script->Init("", "GUISkin", "KavraEngine", "KavraEngine.dll", false);
    script->SetName("GUISkin");
    script->Rebuild();
    return script;
}

// The game skin with two custom styles stored under the given field name, at skinPath.
std::string WriteSkin(TempFolder& folder, const char* fileName, int32_t skinPath, const char* customStylesName,
                      bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.typeTrees = typeTrees;
    SerializedFileWriter writer(options);
    SkinTextures textures;
    // Fills textures through the callback, so the map is complete only after this call. The styles
    // hold instance IDs, which the MapReference calls below tie to path IDs in the file.
    StoredGUISkin skin = MakeGameSkin(&MakeTexture, &textures);
    MonoScript* script = NewSkinScript();
    // The script and the textures are mapped and added before the skin that refers to them.
    writer.MapReference(script->GetInstanceID(), 0, kScriptPath);
    EXPECT_TRUE(writer.AddObject(kScriptPath, ClassID_MonoScript, *script));
    skin.behaviour.script = script->GetInstanceID();
    skin.behaviour.name = "GameSkin";
    skin.customStylesName = customStylesName;
    GUIStyle first, second;
    first.name = "first";
    first.fontSize = 11;
    second.name = "second";
    second.wordWrap = true;
    second.contentOffset = Vector2f(1.5f, -2.0f);
    // Four different values, so that a mixed-up side shows on reading: top is the third argument,
    // and ExpectCustomStyles expects 3 there.
    second.offsets[GUIStyle::kMargin] = RectOffset(1, 2, 3, 4);
    skin.customStyles = {first, second};
    int32_t pathID = kFirstTexturePath;
    for (auto& entry : textures.byName)
    {
        writer.MapReference(entry.second->GetInstanceID(), 0, pathID);
        EXPECT_TRUE(writer.AddObject(pathID, ClassID_Texture2D, *entry.second));
        ++pathID;
    }
    EXPECT_TRUE(writer.AddObject(skinPath, ClassID_MonoBehaviour, skin, -skinPath));
    const std::string path = folder.Path(fileName);
    EXPECT_TRUE(writer.WriteToFile(path));
    // The originals go once the file is written, so a background or script found by a later load
    // has come from the file and not from these objects.
    for (auto& entry : textures.byName)
        DeleteObjectInternal(entry.second);
    DeleteObjectInternal(script);
    return path;
}

// Gives null both for a missing field and for a field holding null. Only for fields of reference
// type: mono_field_get_value writes the raw field value into the single pointer below, and a
// larger value type would overrun it. The instance must not be null.
MonoObject* GetField(MonoObject* instance, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    if (field == nullptr)
        return nullptr;
    MonoObject* value = nullptr;
    mono_field_get_value(instance, field, &value);
    return value;
}

// Returns the native record behind the managed style, not a copy. Writes through it are what the
// re-save test stores in its second file.
GUIStyle* StyleField(MonoObject* instance, const char* name)
{
    return static_cast<GUIStyle*>(GetScriptRecordPointer(GetField(instance, name)));
}

std::string BackgroundName(const GUIStyleState& state)
{
    Texture2D* texture = state.background.Get();
    return texture != nullptr ? texture->GetName() : "<none>";
}

void UnloadFile(const std::string& path)
{
    // The IDs are gathered first and looked up without loading, since a plain lookup could bring
    // an object back from the file being emptied. An ID with no live object is skipped. The stream
    // is closed last, after its objects are gone.
    std::set<int32_t> loaded;
    GetAssetFileManager().GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
    GetAssetFileManager().UnloadStream(path);
}

// A failed ASSERT leaves only this function, and the calling test carries on with its next line.
void ExpectGameSkin(MonoObject* skin)
{
    ASSERT_NE(nullptr, skin);
    struct Expected
    {
        const char* field;
        const char* name;
        // Index into the style's states array; the background name is checked for this one state
        // only.
        int state;
        const char* background;
    };
    // The rows pick different states, so records read in the wrong order would show up as another
    // state's texture. The label row covers a style without a background.
    const Expected expected[] = {
        {"m_box", "box", GUIStyle::kNormal, "GameSkin/box.png"},
        {"m_button", "button", GUIStyle::kHover, "GameSkin/button hover.png"},
        {"m_toggle", "toggle", GUIStyle::kOnActive, "GameSkin/toggle on active.png"},
        {"m_label", "label", GUIStyle::kNormal, "<none>"},
        {"m_textField", "textfield", GUIStyle::kFocused, "GameSkin/textfield on.png"},
        {"m_window", "window", GUIStyle::kOnNormal, "GameSkin/window on.png"},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.field);
        GUIStyle* style = StyleField(skin, e.field);
        ASSERT_NE(nullptr, style);
        EXPECT_EQ(e.name, style->name);
        EXPECT_EQ(e.background, BackgroundName(style->states[e.state]));
    }
    // This and the lookups below need no null check: the loop has already asserted every field
    // they use.
    GUIStyle* button = StyleField(skin, "m_button");
    EXPECT_EQ(4, button->alignment);
    EXPECT_EQ(6, button->offsets[GUIStyle::kBorder].left);
    EXPECT_EQ(4, button->offsets[GUIStyle::kBorder].bottom);
    EXPECT_EQ(3, button->offsets[GUIStyle::kPadding].top);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), button->states[GUIStyle::kHover].textColor);
    EXPECT_TRUE(StyleField(skin, "m_label")->wordWrap);
    EXPECT_EQ(1, StyleField(skin, "m_textField")->clipping);
    EXPECT_EQ(Vector2f(0, -18), StyleField(skin, "m_window")->contentOffset);
    EXPECT_EQ(-4, StyleField(skin, "m_toggle")->offsets[GUIStyle::kOverflow].top);
}

void ExpectCustomStyles(MonoObject* skin)
{
    MonoArray* custom = reinterpret_cast<MonoArray*>(GetField(skin, "m_CustomStyles"));
    ASSERT_NE(nullptr, custom);
    // The length is asserted before the elements are read, because mono_array_get on a shorter
    // array would fail inside the runtime instead of as a test failure.
    ASSERT_EQ(2u, mono_array_length(custom));
    GUIStyle* first = static_cast<GUIStyle*>(GetScriptRecordPointer(mono_array_get(custom, MonoObject*, 0)));
    GUIStyle* second = static_cast<GUIStyle*>(GetScriptRecordPointer(mono_array_get(custom, MonoObject*, 1)));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("first", first->name);
    EXPECT_EQ(11, first->fontSize);
    EXPECT_EQ("second", second->name);
    EXPECT_TRUE(second->wordWrap);
    EXPECT_EQ(Vector2f(1.5f, -2.0f), second->contentOffset);
    EXPECT_EQ(3, second->offsets[GUIStyle::kMargin].top);
}
} // namespace

TEST(GUISkinScripts, StoredSkinsLoadTheirStylesAndCustomStylesUnderEitherName)
{
    struct Case
    {
        const char* name;
        // The field name the array is stored under. Whichever name is used, the styles must arrive
        // in the managed field m_CustomStyles, where ExpectCustomStyles looks.
        const char* customStylesName;
        bool typeTrees;
    };
    const Case cases[] = {
        {"current name", "m_CustomStyles", true},
        {"old name", "customStyles", true},
        {"no type trees", "m_CustomStyles", false},
    };
    TempFolder folder;
    int count = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own file, skin1 to skin3, so no case reads through state
        // the asset-file manager keeps for an earlier path.
        const std::string path =
            WriteSkin(folder, ("skin" + std::to_string(++count)).c_str(), 2, c.customStylesName, c.typeTrees);
        LogCapture log(LogCapture::kQuietConsole);
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, 2);
        // IDToPointer loads the object from the file on demand. The dynamic_cast turns both a
        // failed load and an object of another class into null, which the assert below catches.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        ASSERT_NE(nullptr, behaviour);
        EXPECT_STREQ("GameSkin", behaviour->GetName());
        MonoObject* instance = behaviour->GetInstance();
        ASSERT_NE(nullptr, instance);
        EXPECT_STREQ("GUISkin", mono_class_get_name(mono_object_get_class(instance)));
        ExpectGameSkin(instance);
        ExpectCustomStyles(instance);
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        UnloadFile(path);
    }
}

TEST(GUISkinScripts, TheBuiltinSkinIsSlotZeroOfTheBuiltinTable)
{
    TempFolder folder;
    // The skin at its row's file ID in a file standing in for the built-in resources.
    const std::string path = WriteSkin(folder, "builtin", 11000, "m_CustomStyles", true);
    GetAssetFileManager().SetPathRemap("library/kavra default resources", path);
    // The table is cleared and registered again after the remap, and the GUI globals are reset, so
    // the lookup below starts afresh and reaches the file written here.
    GetBuiltinResourceManager().ClearResources();
    RegisterBuiltinResourceTable();
    ResetGUIStyleGlobals();
    LogCapture log(LogCapture::kQuietConsole);
    MonoBehaviour* skin = GetBuiltinGUISkin(0);
    ASSERT_NE(nullptr, skin);
    // Asking again must return the same object, not a second copy of the skin.
    EXPECT_EQ(skin, GetBuiltinGUISkin(0));
    EXPECT_STREQ("GameSkin", skin->GetName());
    ExpectGameSkin(skin->GetInstance());
    // Indexes other than 0, the negative one included, give null, and the error count below shows
    // that they do so without logging an error.
    for (int32_t index : {1, 2, 3, -1})
        EXPECT_EQ(nullptr, GetBuiltinGUISkin(index)) << index;
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // The globals and the table are reset before the file's objects are deleted, so that neither
    // still refers to the skin when it goes.
    ResetGUIStyleGlobals();
    GetBuiltinResourceManager().ClearResources();
    UnloadFile(path);
}

TEST(GUISkinScripts, ALoadedSkinWrittenAgainKeepsItsChangedRecords)
{
    // The managed styles the first read made got records of their own; a changed record is what the
    // engine's script-field transfer writes next.
    TempFolder folder;
    const std::string path = WriteSkin(folder, "first", 2, "m_CustomStyles", true);
    MonoBehaviour* behaviour =
        dynamic_cast<MonoBehaviour*>(Object::IDToPointer(GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, 2)));
    ASSERT_NE(nullptr, behaviour);
    MonoObject* instance = behaviour->GetInstance();
    GUIStyle* box = StyleField(instance, "m_box");
    ASSERT_NE(nullptr, box);
    // These writes go straight into the native record, with no managed call to announce them. The
    // second file must still carry them.
    box->name = "renamed";
    box->fixedHeight = 17.5f;
    box->stretchHeight = true;
    box->offsets[GUIStyle::kOverflow] = RectOffset(-1, 2, -3, 4);

    // The script and every texture of the first file go along, at the same path IDs.
    SerializedFileWriter writer;
    // Runs over path IDs 1 to 139: the script, the skin and room for 40 textures. An ID with no
    // object behind it fails both casts and is passed over. A skin with more textures would need a
    // higher limit.
    for (int32_t pathID = kScriptPath; pathID < kFirstTexturePath + 40; ++pathID)
    {
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, pathID);
        // Path 2 is the skin itself, which is written after the loop from its managed instance.
        Object* object = pathID == 2 ? nullptr : Object::IDToPointer(id);
        if (Texture2D* texture = dynamic_cast<Texture2D*>(object))
        {
            writer.MapReference(id, 0, pathID);
            ASSERT_TRUE(writer.AddObject(pathID, ClassID_Texture2D, *texture));
        }
        else if (MonoScript* script = dynamic_cast<MonoScript*>(object))
        {
            writer.MapReference(id, 0, pathID);
            ASSERT_TRUE(writer.AddObject(pathID, ClassID_MonoScript, *script));
        }
    }
    ScriptBehaviourRecord record;
    // The same instance ID the loop mapped to path 1, so the new skin's script reference points
    // into the new file.
    record.behaviour.script = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, kScriptPath);
    record.behaviour.name = "again";
    record.instance = instance;
    record.klass = mono_object_get_class(instance);
    ASSERT_TRUE(writer.AddObject(2, ClassID_MonoBehaviour, record, -2));
    const std::string again = folder.Path("again");
    ASSERT_TRUE(writer.WriteToFile(again));
    // Only after the write, because the record draws on the live managed instance. It also comes
    // before the read below, which must then get its values from the second file. The box and
    // instance pointers are not used past this point.
    UnloadFile(path);

    LogCapture log(LogCapture::kQuietConsole);
    MonoBehaviour* read =
        dynamic_cast<MonoBehaviour*>(Object::IDToPointer(GetAssetFileManager().GetInstanceIDFromPathAndFileID(again, 2)));
    ASSERT_NE(nullptr, read);
    GUIStyle* readBox = StyleField(read->GetInstance(), "m_box");
    ASSERT_NE(nullptr, readBox);
    EXPECT_EQ("renamed", readBox->name);
    EXPECT_EQ(17.5f, readBox->fixedHeight);
    EXPECT_TRUE(readBox->stretchHeight);
    EXPECT_EQ(-3, readBox->offsets[GUIStyle::kOverflow].top);
    // The background was not changed, so this shows that its reference still resolves to the
    // texture copied into the second file.
    EXPECT_EQ("GameSkin/box.png", BackgroundName(readBox->states[GUIStyle::kNormal]));
    // clipOffset is not stored.
    EXPECT_EQ(Vector2f(0, 0), readBox->clipOffset);
    ExpectCustomStyles(read->GetInstance());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    UnloadFile(again);
}

TEST(GUISkinScripts, ContentFromCSharpBecomesNativeContent)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    void* arguments[] = {GetOrCreateScriptingWrapper(texture)};
    LogCapture log(LogCapture::kQuietConsole);
    // One content object serves every call below, so each conversion must also clear what the one
    // before it left.
    GUIContent content;
    GUIContent::FromManaged(CallStatic("GUIStyleScripts", "Full", arguments), content);
    EXPECT_EQ("h\xc3\xa9llo", content.text.ToUTF8());
    // Length counts characters, not UTF-8 bytes: the accented letter takes two bytes, so the text
    // is six bytes long but has length 5.
    EXPECT_EQ(5, content.text.length);
    EXPECT_EQ("tip", content.tooltip.ToUTF8());
    EXPECT_EQ(texture->GetInstanceID(), content.image);

    GUIContent::FromManaged(CallStatic("GUIStyleScripts", "TextOnly"), content);
    EXPECT_EQ("plain", content.text.ToUTF8());
    // The tooltip and image set by the full content must be gone, not carried over.
    EXPECT_EQ(0, content.tooltip.length);
    EXPECT_EQ(0, content.image);
    GUIContent::FromManaged(CallStatic("GUIStyleScripts", "NullText"), content);
    EXPECT_EQ(0, content.text.length);
    GUIContent::FromManaged(CallStatic("GUIStyleScripts", "None"), content);
    EXPECT_EQ(0, content.text.length);
    EXPECT_EQ(0, log.Count(LogType::Warning));

    // A destroyed texture is no image; a null content warns and is empty.
    DeleteObjectInternal(texture);
    // The argument array still holds the wrapper of the deleted texture. This call also fills the
    // text again, so the empty text after the null content below is a real change.
    GUIContent::FromManaged(CallStatic("GUIStyleScripts", "Full", arguments), content);
    EXPECT_EQ(0, content.image);
    GUIContent::FromManaged(nullptr, content);
    EXPECT_EQ(0, content.text.length);
    EXPECT_EQ(1, log.Count("GUIContent is null. Use GUIContent.none."));
    // Exactly one warning in the whole test: the null content gave it, and the destroyed texture
    // added none.
    EXPECT_EQ(1, log.Count(LogType::Warning));
}
