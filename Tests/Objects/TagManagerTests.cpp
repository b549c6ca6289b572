/*
 * Feeds stored bytes to a TagManager and checks what the tag, layer and sorting layer lookups then
 * answer. The fixture puts a fresh manager into the manager context, and the lookup functions,
 * which take no manager, reflect what it has read. Tests fill a Stored, and Read turns that into
 * bytes and passes them through the manager's TransferEntry; Write goes the other way. The last
 * test does the same round trip for the name of a NamedObject, without a manager.
 */
#include <gtest/gtest.h>

#include "GameObjectTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// A TagManager in slot 2 for the test's lifetime.
class TagManagerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        manager = NewObject<TagManager>();
        SetManagerPtrInContext(ManagerContext::kTagManager, manager);
    }
    void TearDown() override
    {
        DeleteObjectInternal(manager);
        // Nothing here empties the slot by hand: deleting the manager has to do it.
        EXPECT_EQ(GetManagerFromContext(ManagerContext::kTagManager), nullptr);
    }

    struct Stored
    {
        std::vector<std::string> tags;
        std::string layers[kLayerCount];
        std::vector<SortingLayerEntry> sorting;
    };

    // Writes the stored form the way a data file holds it, then reads it into the manager.
    void Read(const Stored& stored)
    {
        // The reader goes by position, so the fields must be written in the manager's own order:
        // tags, all the layers, sorting layers. The names passed here don't matter for that.
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter memory(bytes);
        DirectWriter writer(0);
        writer.GetCachedWriter().StartWriting(memory);
        // A copy, so that Transfer gets an object it may modify while stored stays const.
        std::vector<std::string> tags = stored.tags;
        writer.Transfer(tags, "tags");
        for (std::string layer : stored.layers)
            writer.Transfer(layer, "layer");
        std::vector<SortingLayerEntry> sorting = stored.sorting;
        writer.Transfer(sorting, "m_SortingLayers");
        writer.GetCachedWriter().FinishWriting();
        ReadBytes(bytes);
    }
    void ReadBytes(dynamic_array<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes);
        DirectReader reader(0);
        reader.GetCachedReader().StartReading(source, 0, bytes.size());
        manager->TransferEntry(reader);
        reader.GetCachedReader().FinishReading();
    }
    dynamic_array<uint8_t> Write()
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter memory(bytes);
        DirectWriter writer(0);
        writer.GetCachedWriter().StartWriting(memory);
        manager->TransferEntry(writer);
        writer.GetCachedWriter().FinishWriting();
        return bytes;
    }
    std::vector<std::string> WrittenTags()
    {
        dynamic_array<uint8_t> bytes = Write();
        MemoryCacheReader source(bytes);
        DirectReader reader(0);
        reader.GetCachedReader().StartReading(source, 0, bytes.size());
        // The tags come first in the stored form, so they can be read alone and the rest of the
        // bytes left.
        std::vector<std::string> tags;
        reader.Transfer(tags, "tags");
        reader.GetCachedReader().FinishReading();
        return tags;
    }

    TagManager* manager = nullptr;
};
}

TEST_F(TagManagerFixture, DefaultsAndUserTags)
{
    Stored stored;
    stored.tags = {"Enemy", ""};
    Read(stored);
    // Built-in tags have fixed values with a gap at 4, and stored tags count up from 20000 in
    // their order. Names are case-sensitive, and an unknown one gives -1.
    struct Case
    {
        const char* name;
        int32_t tag;
    } cases[] = {{"Untagged", 0}, {"Respawn", 1}, {"Finish", 2}, {"EditorOnly", 3}, {"MainCamera", 5},
                 {"Player", 6},   {"GameController", 7}, {"Enemy", 20000}, {"enemy", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(TagFromName(c.name), c.tag) << c.name;
    EXPECT_EQ(TagToName(20001), "");
    EXPECT_EQ(TagToName(4), "");
    EXPECT_EQ(WrittenTags(), (std::vector<std::string>{"Enemy", ""}));

    stored.tags = {"Enemy"};
    Read(stored);
    // One empty entry is written after the last name. The list that already ended in one, above,
    // did not grow.
    EXPECT_EQ(WrittenTags(), (std::vector<std::string>{"Enemy", ""}));
}

TEST_F(TagManagerFixture, DuplicateNamesAreLoggedAndTheFirstWins)
{
    Stored stored;
    stored.tags = {"Enemy", "Enemy", "Player"};
    // Has to exist before Read, since the messages are logged while the tags are being loaded.
    LogCapture log(LogCapture::kQuietConsole);
    Read(stored);
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Enemy already registered"));
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Player already registered"));
    for (const LogEntry& e : log.Entries())
    {
        EXPECT_EQ(e.mode, 4);
        EXPECT_EQ(e.instanceID, manager->GetInstanceID());
    }
    EXPECT_EQ(TagFromName("Enemy"), 20000);
    // A duplicate still takes up its value, so value to name works for both, while name to value
    // gives the first. 20001 leads to "Enemy", and "Enemy" leads back to 20000.
    EXPECT_EQ(TagToName(20001), "Enemy");
    EXPECT_EQ(TagFromName("Player"), 6);
    EXPECT_EQ(TagToName(20002), "Player");
}

TEST_F(TagManagerFixture, LayersKeepBuiltInNames)
{
    Stored stored;
    stored.layers[3] = "Sneaky";
    stored.layers[9] = "Water";
    stored.layers[12] = "Props";
    LogCapture log(LogCapture::kQuietConsole);
    Read(stored);
    // Slot 3 is built in and has no name; the stored "Sneaky" does not replace it.
    EXPECT_EQ(LayerToName(3), "");
    EXPECT_EQ(LayerToName(0), "Default");
    EXPECT_EQ(LayerToName(9), "Water");
    // Layer 9 keeps its stored name, but the built-in layer 4 had "Water" first and wins the
    // lookup by name.
    EXPECT_EQ(LayerFromName("Water"), 4);
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Water already registered"));
    EXPECT_EQ(LayerFromName("Props"), 12);
    EXPECT_EQ(LayerMaskFromName("Props"), 1u << 12);
    // An unknown name gives an empty mask, so it selects no layer at all.
    EXPECT_EQ(LayerMaskFromName("Nothing"), 0u);
    // Bits 12 and 0 are set; the higher one decides, so "Default" is not returned.
    EXPECT_EQ(HighestLayerNameInMask((1u << 12) | 1u), "Props");
    EXPECT_EQ(HighestLayerNameInMask(0), "");

    LogCapture bounds(LogCapture::kQuietConsole);
    EXPECT_EQ(LayerToName(32), "");
    // As an unsigned number -1 is far above 31, so it is out of bounds just like 32, and each of
    // the two calls logs once.
    EXPECT_EQ(LayerToName((uint32_t)-1), "");
    EXPECT_EQ(bounds.Count("Layer index out of bounds"), 2);
}

TEST_F(TagManagerFixture, SortingLayersAroundTheDefault)
{
    Stored stored;
    stored.sorting = {SortingLayerEntry{"Back", 5, 55, false}, SortingLayerEntry{"Front", 6, 66, false}};
    Read(stored);
    // The stored list has no "Default", so one is put in front of the two entries.
    ASSERT_EQ(SortingLayerCount(), 3);
    EXPECT_EQ(SortingLayerNameAtIndex(0), "Default");
    EXPECT_EQ(manager->GetDefaultSortingLayer(), 0);
    EXPECT_EQ(SortingLayerValueByName("Back"), 1);

    stored.sorting = {SortingLayerEntry{"Back", 5, 55, false}, SortingLayerEntry{"Default", 0, 0, false},
                      SortingLayerEntry{"Front", 6, 66, false}};
    Read(stored);
    // A layer's value is its index minus the index of "Default": Back is 0 - 1 = -1 and Front is 2
    // - 1 = 1.
    EXPECT_EQ(manager->GetDefaultSortingLayer(), 1);
    EXPECT_EQ(SortingLayerValueByName("Back"), -1);
    EXPECT_EQ(SortingLayerValueByName("Front"), 1);
    EXPECT_EQ(SortingLayerValueByName(""), 0);
    // An unknown name gives 0, the value of the default layer, so the result alone can't tell the
    // two apart.
    EXPECT_EQ(SortingLayerValueByName("Missing"), 0);
    EXPECT_EQ(SortingLayerValueByUserID(6), 1);
    EXPECT_EQ(SortingLayerValueByUniqueID(55), -1);
    EXPECT_EQ(SortingLayerNameByUniqueID(0), "Default");
    EXPECT_EQ(SortingLayerNameByUniqueID(66), "Front");
    EXPECT_EQ(SortingLayerNameByUniqueID(77), "<unknown layer>");
    EXPECT_EQ(SortingLayerIndexOfValue(1), 2);
    // Value 5 would be index 6, past the end. The fallback is index 0, not the index of the
    // default layer, which is 1 here.
    EXPECT_EQ(SortingLayerIndexOfValue(5), 0);
    EXPECT_EQ(SortingLayerUserIDOfValue(-1), 5u);
    EXPECT_EQ(SortingLayerUniqueIDOfValue(1), 66u);
    // Value -2 would be index -1, so there is no name to give.
    EXPECT_EQ(SortingLayerNameOfValue(-2), "");
    EXPECT_EQ(SortingLayerUserIDAtIndex(3), 0u);
    EXPECT_EQ(SortingLayerNameAtIndex(-1), "");
}

TEST_F(TagManagerFixture, UniqueIDAtAnInvalidIndexIsTheErrorValue)
{
    Stored stored;
    stored.sorting = {SortingLayerEntry{"Back", 5, 55, false}};
    Read(stored);
    EXPECT_EQ(SortingLayerUniqueIDAtIndex(1), 55u);
    // The list holds Default and Back, so 2 is the first index past the end. The extreme values
    // would show up a check that overflows.
    const int32_t bad[] = {-1, 2, 1000, INT32_MIN, INT32_MAX};
    for (int32_t index : bad)
        EXPECT_EQ(SortingLayerUniqueIDAtIndex(index), 0u) << index;
}

TEST_F(TagManagerFixture, StoredLayoutAndRoundTrip)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    manager->TransferEntry(builder);
    EXPECT_EQ(tree.m_Type, "TagManager");
    // One node for the tags, 32 for the layers and one for the sorting layers.
    ASSERT_EQ(tree.m_Children.size(), 34u);
    auto it = tree.m_Children.begin();
    EXPECT_EQ(it->m_Name, "tags");
    EXPECT_EQ(it->m_Type, "vector");
    EXPECT_EQ(it->m_MetaFlag & 0x800u, 0x800u);
    ++it;
    EXPECT_EQ(it->m_Name, "Builtin Layer 0");
    EXPECT_EQ(it->m_MetaFlag & 0x10u, 0x10u);
    // From layer 0 to layer 8. The 0x10 bit is set on the built-in layer and clear on the user
    // layer.
    std::advance(it, 8);
    EXPECT_EQ(it->m_Name, "User Layer 8");
    EXPECT_EQ(it->m_MetaFlag & 0x10u, 0u);
    const TypeTree& sorting = tree.m_Children.back();
    EXPECT_EQ(sorting.m_Name, "m_SortingLayers");
    // The layout of an element lies two levels down, as the last child of the vector's first
    // child.
    const TypeTree& entry = sorting.m_Children.front().m_Children.back();
    EXPECT_EQ(entry.m_Type, "SortingLayerEntry");
    std::vector<std::string> fields;
    for (const TypeTree& f : entry.m_Children)
        fields.push_back(std::string(f.m_Name.c_str()) + ":" + f.m_Type.c_str());
    // An entry is built from four values above, but only these three are stored.
    EXPECT_EQ(fields, (std::vector<std::string>{"name:string", "userID:unsigned int", "uniqueID:unsigned int"}));

    Stored stored;
    stored.tags = {"Enemy", "Ally"};
    stored.layers[8] = "Ground";
    stored.sorting = {SortingLayerEntry{"Back", 5, 55, false}};
    Read(stored);
    dynamic_array<uint8_t> bytes = Write();
    // Puts the defaults back between writing and reading, so that "Ally" can only return from the
    // bytes.
    RegisterDefaultTagsAndLayers();
    EXPECT_EQ(TagFromName("Ally"), -1);
    ReadBytes(bytes);
    EXPECT_EQ(TagFromName("Ally"), 20001);
    EXPECT_EQ(LayerToName(8), "Ground");
    // Back and a single Default: going through the bytes again does not add a second one.
    EXPECT_EQ(SortingLayerCount(), 2);
}

TEST(NamedObject, NameAndStoredLayout)
{
    // A concrete named class for the test.
    class TestAsset : public NamedObject
    {
    public:
        TestAsset() : NamedObject(kMemBaseObject, kCreateObjectDefault) {}
    };
    // Lives on the stack and ends with the scope, so no delete function is called for it.
    TestAsset asset;
    EXPECT_STREQ(asset.GetName(), "");
    asset.SetName("Rock");
    EXPECT_STREQ(asset.GetName(), "Rock");

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    asset.TransferEntry(builder);
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Name");
    EXPECT_EQ(tree.m_Children.front().m_Type, "string");
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag & 1u, 1u);

    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    asset.TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    // 4 bytes for the length and 4 for the characters of "Rock".
    EXPECT_EQ(bytes.size(), 8u);

    TestAsset copy;
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().StartReading(source, 0, bytes.size());
    copy.TransferEntry(reader);
    reader.GetCachedReader().FinishReading();
    EXPECT_STREQ(copy.GetName(), "Rock");
}
