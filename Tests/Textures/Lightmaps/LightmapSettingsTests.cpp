// The level's lightmap settings: defaults and stored layout, the texture table the render loops
// read, appending up to 254 lightmaps, the dual-lightmap switch, the class-tested probes
// reference, LightProbeGroup, and the stored form read back through the asset file manager.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Textures/Fuzz/LightmapSettingsFuzzBody.h"
#include "Textures/Fuzz/LightmapSettingsSeeds.h"

namespace
{
// The module's class callbacks, before the test environment starts the object model as the
// engine does.
const bool s_TexturesModule = (RegisterModule_Textures(), true);

// Owns the objects of a test: whatever is in m_Objects is deleted in TearDown, even when an
// assertion ends the test early. Objects made without Make have to be added by hand, and an object
// in the list must not be deleted by the test itself, or it would be deleted twice.
class LightmapSettingsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Reading the flag once for the suite ties the tests to the registration done during
        // static initialisation.
        ASSERT_TRUE(s_TexturesModule);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }
    template<class T>
    T* Make()
    {
        // The object is recorded at once, so the caller gets a pointer it may use until TearDown
        // but must not delete.
        T* object = NewObject<T>();
        m_Objects.push_back(object);
        return object;
    }
    // Lightmaps whose three references are the given objects' IDs (0 for none).
    static LightmapData Data(const Object* lightmap, const Object* indirect, const Object* third)
    {
        LightmapData data;
        data.m_Lightmap.SetInstanceID(lightmap != nullptr ? lightmap->GetInstanceID() : 0);
        data.m_IndirectLightmap.SetInstanceID(indirect != nullptr ? indirect->GetInstanceID() : 0);
        // The third reference is a bare instance ID and not a reference object like the other two,
        // so it is assigned directly.
        data.m_ThirdLightmap = third != nullptr ? third->GetInstanceID() : 0;
        return data;
    }

    std::vector<Object*> m_Objects;
};

// Builds the complete text of the append report, which the test compares character for character.
// The first number is how many were asked for and the second how many fit: 250 stored and 10 more
// gives "Can't append 10" and "Appending only 4".
std::string AppendError(int count, int allowed)
{
    return "Can't append " + std::to_string(count) + " lightmaps, since that would exceed the 254 lightmaps limit. "
           "Appending only " + std::to_string(allowed) +
           " lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.";
}

std::string Text(const TypeTreeString& text)
{
    return text.c_str();
}
} // namespace

TEST_F(LightmapSettingsTest, NewSettingsAndTheirStoredLayout)
{
    // Producing the object by class ID also proves that the module registered the class, which a
    // direct construction would not.
    Object* produced = Object::Produce(ClassID_LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(produced, nullptr);
    m_Objects.push_back(produced);
    // The static_cast below checks nothing at run time; the null check and this class test come
    // first.
    ASSERT_TRUE(Object::IsDerivedFromClassID(ClassID_LightmapSettings, ClassID_LevelGameManager));
    LightmapSettings& settings = static_cast<LightmapSettings&>(*produced);
    EXPECT_EQ(settings.GetLightmapsMode(), 1);
    EXPECT_EQ(settings.GetBakedColorSpace(), 0);
    EXPECT_FALSE(settings.GetUseDualLightmapsInForwardSwitch());
    EXPECT_EQ(settings.GetLightmapTextureCount(), 0);
    EXPECT_TRUE(settings.GetLightmaps().empty());
    EXPECT_EQ(settings.GetLightProbesInstanceID(), 0);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The builder takes the place of a reader or writer: the object's own transfer code visits its
    // fields, and the tree records their names and types in stored order.
    settings.TransferEntry(builder);
    EXPECT_EQ(Text(tree.m_Type), "LightmapSettings");
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.emplace_back(Text(child.m_Name), Text(child.m_Type));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_LightProbes", "PPtr<LightProbes>"}, {"m_Lightmaps", "vector"},  {"m_LightmapsMode", "int"},
        {"m_BakedColorSpace", "int"},           {"m_UseDualLightmapsInForward", "bool"}};
    // The check protects the iterator arithmetic: with fewer than five fields, end() - 5 would
    // point before the beginning. Only the last five are compared, so fields that come from base
    // classes may stand ahead of them.
    ASSERT_GE(fields.size(), expected.size());
    const std::vector<std::pair<std::string, std::string>> last(fields.end() - 5, fields.end());
    EXPECT_EQ(last, expected);
    auto child = tree.m_Children.end();
    // Five back from the end is m_LightProbes, the first entry of the expected list; one step on
    // is m_Lightmaps.
    std::advance(child, -5);
    std::vector<std::string> reference;
    for (const TypeTree& f : child->m_Children)
        reference.push_back(Text(f.m_Name) + " " + Text(f.m_Type));
    EXPECT_EQ(reference, (std::vector<std::string>{"m_FileID int", "m_PathID int"}));
    ++child;
    // The vector node's first child is its array, and the array's last child describes one
    // element.
    const TypeTree& element = child->m_Children.front().m_Children.back();
    EXPECT_EQ(Text(element.m_Type), "LightmapData");
    std::vector<std::string> elementFields;
    for (const TypeTree& f : element.m_Children)
        elementFields.push_back(Text(f.m_Name) + " " + Text(f.m_Type));
    // Two references only: the third one is not part of the stored form, which is why the
    // read-back test below expects 0 for it.
    EXPECT_EQ(elementFields,
              (std::vector<std::string>{"m_Lightmap PPtr<Texture2D>", "m_IndirectLightmap PPtr<Texture2D>"}));
}

TEST_F(LightmapSettingsTest, TheTableHoldsEachReferencesTextureOrZero)
{
    Texture2D* a = Make<Texture2D>();
    Texture2D* b = Make<Texture2D>();
    Texture2D* c = Make<Texture2D>();
    LightmapSettings* other = Make<LightmapSettings>();
    LightmapSettings* settings = Make<LightmapSettings>();
    LightmapData missing;
    // This ID belongs to none of the objects made here, so the reference is set but leads to
    // nothing.
    missing.m_Lightmap.SetInstanceID(987654);
    // The four rows cover all references set, one set, one that finds no object, and references to
    // an object of the wrong class. The last row has a real texture between two wrong ones, so a
    // bad reference must not spoil its neighbour.
    settings->SetLightmaps({Data(a, b, c), Data(b, nullptr, nullptr), missing, Data(other, a, other)});
    struct Row
    {
        TextureID lightmap, indirect, third;
    };
    const Row expected[] = {
        {a->GetTextureID(), b->GetTextureID(), c->GetTextureID()},
        {b->GetTextureID(), 0, 0},
        {0, 0, 0},
        // Not a texture: 0.
        {0, a->GetTextureID(), 0},
    };
    ASSERT_EQ(settings->GetLightmapTextureCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const LightmapTextures& entry = settings->GetLightmapTextures()[i];
        EXPECT_EQ(entry.lightmap, expected[i].lightmap);
        EXPECT_EQ(entry.indirect, expected[i].indirect);
        EXPECT_EQ(entry.third, expected[i].third);
    }
    // If a's texture ID were 0, the rows that expect it could not be told from empty ones.
    EXPECT_NE(a->GetTextureID(), 0);
    settings->ClearLightmaps();
    EXPECT_EQ(settings->GetLightmapTextureCount(), 0);
}

TEST_F(LightmapSettingsTest, AppendingStopsAt254)
{
    // One append: current entries are stored first, then appended more are added. From 250, adding
    // 10 ends at 254 with 4 allowed, while adding 4 ends at the same size with no report. A list
    // set to 260 is already past the limit: it is not trimmed, and adding 2 reports 0 allowed.
    struct Case
    {
        int current;
        int appended;
        int after;
        int allowed; // in the report; -1: none
    };
    const Case cases[] = {
        {250, 10, 254, 4}, {250, 4, 254, -1}, {254, 1, 254, 0}, {254, 7, 254, 0},
        {0, 3, 3, -1},     {253, 1, 254, -1}, {260, 2, 260, 0}, {10, 0, 10, -1},
    };
    Texture2D* old = Make<Texture2D>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.current) + " + " + std::to_string(c.appended));
        Texture2D* doomed = NewObject<Texture2D>();
        LightmapSettings* settings = Make<LightmapSettings>();
        // All current entries name the surviving texture except the last, which names the one
        // about to be deleted. That last row later tells whether the table was rebuilt. With no
        // current entries there is no last one, hence the check before back().
        std::vector<LightmapData> current((size_t)c.current, Data(old, nullptr, nullptr));
        if (!current.empty())
            current.back() = Data(doomed, nullptr, nullptr);
        settings->SetLightmaps(current);
        // The ID has to be read while the texture still exists; it is the value that a table left
        // alone must still show.
        const TextureID doomedID = doomed->GetTextureID();
        // Gone from now on: a rebuilt table shows 0 for it.
        DeleteObjectInternal(doomed);
        std::vector<LightmapData> added((size_t)c.appended);
        for (int i = 0; i < c.appended; ++i)
            added[(size_t)i] = Data(old, nullptr, old);

        LogCapture log(LogCapture::kQuietConsole);
        // The capture starts just before this call, so the errors compared below come from the
        // append and not from SetLightmaps, which also takes the list of 260.
        settings->AppendLightmaps(added);
        ASSERT_EQ((int)settings->GetLightmaps().size(), c.after);
        // Whole lists are compared, so a second error fails the case as well as a wrong text.
        EXPECT_EQ(log.Texts(LogType::Error), c.allowed >= 0 ? std::vector<std::string>{AppendError(c.appended, c.allowed)}
                                                            : std::vector<std::string>{});
        ASSERT_EQ(settings->GetLightmapTextureCount(), c.after);
        // The table is rebuilt only if the list grew. For 250 + 4 the deleted texture's row turns
        // to 0; for 254 + 1 nothing is added and the row keeps the old ID.
        const bool changed = c.after > c.current;
        if (c.current > 0)
        {
            EXPECT_EQ(settings->GetLightmapTextures()[c.current - 1].lightmap, changed ? 0 : doomedID);
        }
        // All three references of each appended element are copied.
        for (int i = c.current; i < c.after; ++i)
        {
            // The appended elements set the third reference too, so a copy that took only the
            // first two would be caught here, in the list and in the table.
            EXPECT_EQ(settings->GetLightmaps()[(size_t)i].m_ThirdLightmap, old->GetInstanceID());
            EXPECT_EQ(settings->GetLightmapTextures()[i].third, old->GetTextureID());
        }
    }
}

TEST_F(LightmapSettingsTest, DualLightmapsOnlyInDualMode)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    for (int32_t mode = 0; mode < 4; ++mode)
        for (bool use : {false, true})
        {
            settings->SetLightmapsMode(mode);
            settings->SetUseDualLightmapsInForward(use);
            // The getter combines mode and switch. Of the eight combinations only mode 1 with the
            // switch on gives true.
            EXPECT_EQ(settings->GetUseDualLightmapsInForward(), mode == 1 && use) << mode << " " << use;
        }
}

TEST_F(LightmapSettingsTest, TheProbesReferenceAnswersOnlyForAProbeSet)
{
    LightmapSettings* settings = Make<LightmapSettings>();
    Texture2D* texture = Make<Texture2D>();
    EXPECT_EQ(settings->GetLightProbes<Object>(), nullptr);
    // A texture is accepted as the reference and its ID is kept; the class is tested when the
    // reference is read, so the typed getter still answers null.
    settings->SetLightProbes(texture);
    EXPECT_EQ(settings->GetLightProbesInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(settings->GetLightProbes<Object>(), nullptr);
    settings->SetLightProbes(nullptr);
    EXPECT_EQ(settings->GetLightProbesInstanceID(), 0);
}

TEST_F(LightmapSettingsTest, LightProbeGroupIsAnEnabledBehaviourWithItsForm)
{
    Object* produced = Object::Produce(ClassID_LightProbeGroup, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(produced, nullptr);
    m_Objects.push_back(produced);
    EXPECT_TRUE(Object::IsDerivedFromClassID(ClassID_LightProbeGroup, ClassID_Behaviour));
    LightProbeGroup& group = static_cast<LightProbeGroup&>(*produced);
    EXPECT_TRUE(group.GetEnabled());
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    group.TransferEntry(builder);
    EXPECT_EQ(Text(tree.m_Type), "LightProbeGroup");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(Text(child.m_Name));
    // The whole list is compared here, not just its tail, so any field added to the stored form
    // fails the test.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled"}));
}

// Written by the data writer with the textures it references, read back through the asset file
// manager: every reader, both byte orders; textures load when the table asks for them.
TEST_F(LightmapSettingsTest, StoredFormReadsBackThroughTheAssetFileManager)
{
    for (const LightmapSettingsSeeds::Seed& seed : LightmapSettingsSeeds::AllSeeds())
    {
        // Long lists are left to the corpus test, which replays all seeds; here two textures per
        // lightmap may have to be written and loaded.
        if (seed.lightmaps > 8)
            continue;
        SCOPED_TRACE(seed.name);
        // Each seed gets its own data files, made and destroyed within one pass of the loop.
        ScopedDataFiles data;
        const std::string path = data.Path("level");
        {
            // The writer lives in an inner block, so it is gone before anything is read back from
            // the path.
            SerializedFileWriter writer = LightmapSettingsSeeds::MakeWriter(seed);
            bool written = LightmapSettingsSeeds::AddSettings(writer, seed);
            // A texture is written under the probes' path ID on purpose: the reference then finds
            // an object, but one of the wrong class.
            std::vector<int32_t> texturePaths = {LightmapSettingsSeeds::kProbesPathID};
            for (int i = 0; i < seed.lightmaps; ++i)
            {
                texturePaths.push_back(LightmapSettingsSeeds::LightmapPathID(i));
                // Not each lightmap has an indirect one; an instance ID of 0 means there is none
                // and no texture is written for it.
                if (LightmapSettingsSeeds::IndirectInstanceID(i) != 0)
                    texturePaths.push_back(LightmapSettingsSeeds::IndirectPathID(i));
            }
            for (int32_t pathID : texturePaths)
            {
                Texture2D texture;
                texture.SetName(std::to_string(pathID).c_str());
                // Once a step has failed, the && skips the rest, and the single assertion after
                // the loop reports it.
                written = written && texture.CreateImage(2, 2, kTexFormatRGBA32) &&
                          writer.AddObject(pathID, ClassID_Texture2D, texture);
            }
            ASSERT_TRUE(written && writer.WriteToFile(path));
        }
        LogCapture log(LogCapture::kQuietConsole);
        // Path IDs are local to the file. This turns one into the instance ID the manager uses for
        // it at run time, which is what the references must hold after reading.
        auto id = [&](int32_t pathID) { return data.manager->GetInstanceIDFromPathAndFileID(path, pathID); };
        // Asking for the pointer brings the settings in from the file. The dynamic_cast gives null
        // both for a failed load and for another class, so one assertion covers the two.
        LightmapSettings* settings = dynamic_cast<LightmapSettings*>(Object::IDToPointer(id(1)));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetLightmapsMode(), seed.mode);
        EXPECT_EQ(settings->GetBakedColorSpace(), seed.mode == 2 ? 1 : 0);
        // The plain switch is read here, as stored. GetUseDualLightmapsInForward would hide it in
        // modes other than 1.
        EXPECT_EQ(settings->GetUseDualLightmapsInForwardSwitch(), seed.dual);
        ASSERT_EQ((int)settings->GetLightmaps().size(), seed.lightmaps);
        ASSERT_EQ(settings->GetLightmapTextureCount(), seed.lightmaps);
        for (int i = 0; i < seed.lightmaps; ++i)
        {
            SCOPED_TRACE(i);
            const LightmapData& lightmap = settings->GetLightmaps()[(size_t)i];
            EXPECT_EQ(lightmap.m_Lightmap.GetInstanceID(), id(LightmapSettingsSeeds::LightmapPathID(i)));
            const bool hasIndirect = LightmapSettingsSeeds::IndirectInstanceID(i) != 0;
            EXPECT_EQ(lightmap.m_IndirectLightmap.GetInstanceID(),
                      hasIndirect ? id(LightmapSettingsSeeds::IndirectPathID(i)) : 0);
            EXPECT_EQ(lightmap.m_ThirdLightmap, 0);
            const LightmapTextures& entry = settings->GetLightmapTextures()[i];
            const Texture2D* texture = lightmap.m_Lightmap.Get();
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(entry.lightmap, texture->GetTextureID());
            EXPECT_NE(entry.lightmap, 0);
            // The ID is asked from the texture only where the seed has an indirect lightmap;
            // without one the table must hold 0.
            EXPECT_EQ(entry.indirect, hasIndirect ? lightmap.m_IndirectLightmap.Get()->GetTextureID() : 0);
            EXPECT_EQ(entry.third, 0);
        }
        // The probes reference names a texture here: kept, but no probe set.
        EXPECT_EQ(settings->GetLightProbesInstanceID(), id(LightmapSettingsSeeds::kProbesPathID));
        EXPECT_EQ(settings->GetLightProbes<Object>(), nullptr);
        EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();

        // The loaded objects are deleted while the manager still exists. The IDs are gathered into
        // a set first, so deleting does not disturb the loop, and the lookup without loading keeps
        // objects that are not in memory from being read just to be deleted.
        std::set<int32_t> loaded;
        data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
        for (int32_t instanceID : loaded)
            if (Object* object = Object::IDToPointerNoLoad(instanceID))
                DeleteObjectInternal(object);
    }
}
