// Reading older or partial stored layouts of the core classes through the converting reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
// Bytes and tree have to come from the same object: the bytes hold bare values, and ReadConverting
// relies on the tree to tell which field each value belongs to.
struct StoredForm
{
    dynamic_array<uint8_t> bytes;
    TypeTree tree;
};

// The stream and the type tree of what an older build wrote.
template<class T>
StoredForm Store(T& object)
{
    StoredForm stored;
    MemoryCacheWriter memory(stored.bytes);
    // The object is transferred twice, first into the byte stream and then into the tree builder.
    // Both passes must visit the same fields in the same order, or the tree would describe other
    // bytes than those written.
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    object.TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    TypeTreeBuilder builder(stored.tree, 0);
    object.TransferEntry(builder);
    return stored;
}

template<class T>
void ReadConverting(StoredForm& stored, T& object)
{
    MemoryCacheReader source(stored.bytes);
    ConvertingReader reader;
    reader.Init(&stored.tree, 0, (int64_t)stored.bytes.size(), 0).StartReading(source, 0, stored.bytes.size());
    object.TransferEntry(reader);
    reader.GetCachedReader().FinishReading();
}

// A stored record holding only some of a class's fields, under that class's type name.
template<class Fields>
struct PartialRecord : Fields
{
    const char* typeName;
    explicit PartialRecord(const char* name) : typeName(name) {}
    void TransferEntry(DirectWriter& transfer) { Fields::Transfer(transfer); }
    // The tree needs a root node that carries the class's type name, so the fields are wrapped
    // here. The writer overload emits the field values alone, as the root adds no bytes of its
    // own.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", typeName, this, 0);
        Fields::Transfer(transfer);
        transfer.EndTransfer();
    }
};

// Gives a record whose tree is a bare root and whose stream is empty, the extreme case of a
// partial layout.
struct NoFields
{
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

struct TagsAndOneLayer
{
    std::vector<std::string> tags;
    std::string layer9;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tags, "tags", 0x800);
        transfer.Transfer(layer9, "User Layer 9");
    }
};

struct SortingOnly
{
    std::vector<SortingLayerEntry> sorting;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sorting, "m_SortingLayers");
    }
};

class TestAsset : public NamedObject
{
public:
    TestAsset() : NamedObject(kMemBaseObject, kCreateObjectDefault) {}
};
} // namespace

TEST(ConvertingRead, NamedObjectWithoutStoredNameEndsUnnamed)
{
    TestAsset asset;
    asset.SetName("Rock");
    StoredForm named = Store(asset);
    TestAsset copy;
    ReadConverting(named, copy);
    EXPECT_STREQ(copy.GetName(), "Rock");

    PartialRecord<NoFields> bare("TestAsset");
    StoredForm stored = Store(bare);
    // The copy still holds "Rock" from the first read, so an empty name afterwards proves that the
    // read resets a field that is absent from the stored form.
    ReadConverting(stored, copy);
    EXPECT_STREQ(copy.GetName(), "");
}

TEST(ConvertingRead, PersistentGameObjectsOfVersion3OrOlderBecomeActive)
{
    struct Case
    {
        int storedVersion;
        bool persistent;
        bool expectActive;
    };
    // Version 3 is the boundary: persistent objects stored at 3 or 2 come out active, while a
    // non-persistent one at 3 and a persistent one at 4 stay inactive like the stored source.
    const Case cases[] = {{3, true, true}, {2, true, true}, {3, false, false}, {4, true, false}};
    for (const Case& c : cases)
    {
        GameObject* source = NewObject<GameObject>();
        source->SetName("Stored");
        StoredForm stored = Store(*source);
        // Relabelling the tree is enough to imitate an older build, since the reader takes the
        // version from there. The bytes keep the current layout.
        stored.tree.m_Version = c.storedVersion;
        DeleteObjectInternal(source);

        GameObject* read = NewObject<GameObject>();
        // Persistence has to be set before the read, because the activation under test depends on
        // it while the stored data is being transferred.
        read->SetPersistent(c.persistent);
        ReadConverting(stored, *read);
        EXPECT_EQ(read->IsSelfActive(), c.expectActive) << c.storedVersion << " " << c.persistent;
        EXPECT_STREQ(read->GetName(), "Stored");
        read->SetPersistent(false);
        DeleteObjectInternal(read);
    }
}

TEST(ConvertingRead, TagManagerRegistersOnlyTheFieldsThatWereStored)
{
    TagManager* manager = NewObject<TagManager>();
    SetManagerPtrInContext(ManagerContext::kTagManager, manager);
    PartialRecord<SortingOnly> sorting("TagManager");
    sorting.sorting = {SortingLayerEntry{"Back", 5, 55, false}};
    StoredForm sortingForm = Store(sorting);
    ReadConverting(sortingForm, *manager);
    // One stored layer gives a count of 2, because the default layer is added to the list.
    ASSERT_EQ(SortingLayerCount(), 2);
    // Layer 8 is named by hand so that the second read, which stores just layer 9, has an older
    // name to clear.
    RegisterLayer(8, "Ground");

    PartialRecord<TagsAndOneLayer> stored("TagManager");
    stored.tags = {"Enemy", ""};
    stored.layer9 = "Lava";
    StoredForm form = Store(stored);
    ReadConverting(form, *manager);

    // The first stored tag receives value 20000.
    EXPECT_EQ(TagFromName("Enemy"), 20000);
    EXPECT_EQ(LayerToName(9), "Lava");
    // Every read starts from the defaults: an absent layer stays unnamed and an absent
    // sorting-layer list leaves only the default layer.
    EXPECT_EQ(LayerToName(8), "");
    EXPECT_EQ(LayerToName(4), "Water");
    EXPECT_EQ(SortingLayerCount(), 1);
    EXPECT_EQ(SortingLayerValueByUserID(0), 0);
    DeleteObjectInternal(manager);
}
