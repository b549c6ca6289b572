// The navigation layers: defaults, slot names, costs and names, the type tree's edit flags, tables
// read from "mainData" through the global managers' load (shorter and longer than 32 entries, both
// byte orders), and the costs that the asset's path search takes from the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Navigation/NavMeshPathTestMeshes.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/NavMeshTestTiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Tables come from NewObject, so the unique_ptr has to release them through DeleteObjectInternal
// instead of delete.
struct LayersDeleter
{
    void operator()(NavMeshLayers* layers) const { DeleteObjectInternal(layers); }
};
std::unique_ptr<NavMeshLayers, LayersDeleter> DefaultLayers()
{
    NavMeshLayers* layers = NewObject<NavMeshLayers>();
    // Reset writes the default names, costs and edit types, which the tests below take as their
    // starting state.
    layers->Reset();
    return std::unique_ptr<NavMeshLayers, LayersDeleter>(layers);
}

// The layers slot emptied for one load (or holding the given table) and put back afterwards.
class ScopedLayersSlot
{
public:
    explicit ScopedLayersSlot(Object* layers = nullptr)
    {
        ManagerContext& context = GetManagerContext();
        // Both arrays are copied whole before any change, because the loop below overwrites every
        // class ID and not just that of the layers.
        memcpy(m_IDs, context.m_ManagerClassIDs, sizeof(m_IDs));
        memcpy(m_Managers, context.m_Managers, sizeof(m_Managers));
        // A table made earlier (by code, for a level loaded without one) would be a second instance.
        dynamic_array<Object*> alive(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_NavMeshLayers, &alive, false);
        for (Object* old : alive)
            if (old != layers)
                DeleteObjectInternal(old);
        // The saved pointer may name a table that was just deleted, so the saved copy is cleared
        // too. After the scope the slot is therefore empty, even if it held a table before.
        m_Managers[ManagerContext::kNavMeshLayers] = nullptr;
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        // The layers are now the only class with an ID in the context during the scope.
        context.m_ManagerClassIDs[ManagerContext::kNavMeshLayers] = ClassID_NavMeshLayers;
        context.m_Managers[ManagerContext::kNavMeshLayers] = layers;
        // With no table given, whatever a load puts in the slot belongs to this scope. A table
        // passed in stays the caller's to delete.
        m_Owned = layers == nullptr;
    }
    ~ScopedLayersSlot()
    {
        // The loaded table has to be fetched and deleted before the old pointers are copied back,
        // or nothing would lead to it any more.
        if (Object* loaded = GetManagerPtrFromContext(ManagerContext::kNavMeshLayers); loaded != nullptr && m_Owned)
            DeleteObjectInternal(loaded);
        ManagerContext& context = GetManagerContext();
        memcpy(context.m_ManagerClassIDs, m_IDs, sizeof(m_IDs));
        memcpy(context.m_Managers, m_Managers, sizeof(m_Managers));
    }

private:
    int32_t m_IDs[ManagerContext::kManagerCount];
    Object* m_Managers[ManagerContext::kManagerCount];
    bool m_Owned;
};

// A stored table of any length, entries under their slot names.
struct StoredLayers
{
    std::vector<NavMeshLayerData> entries;

    // The writer and the tree builder both go through this one function, so the stored bytes and
    // the type tree describe the same fields in the same order.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // The string is kept in a local so that the pointer from c_str stays valid through the
            // transfer.
            const std::string slot = NavMeshLayers::GetSlotName((int)i);
            transfer.Transfer(entries[i], slot.c_str());
        }
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The tree needs a root node around the entries, which the plain data of the writer's overload
    // does not have. Each BeginTransfer is paired with an EndTransfer.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "NavMeshLayers", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Entry 5 becomes "Area 5" with cost 8 and edit type 1. Costs start at 3 and names are never
// empty, so no entry can pass for a default one, whose cost is 1 or 2.
StoredLayers NumberedLayers(int count)
{
    StoredLayers stored;
    for (int i = 0; i < count; ++i)
        stored.entries.push_back({"Area " + std::to_string(i), 3.0f + (float)i, i % 4});
    return stored;
}
} // namespace

TEST(NavMeshLayers, DefaultsNamesAndSlotNames)
{
    auto layers = DefaultLayers();
    // The rows take the three built-in layers and both ends of the user layers. User slot names
    // count from 0 again after the built-in ones, so index 31 is number 31 - 3 = 28.
    struct Row
    {
        int index;
        const char* name;
        float cost;
        int editType;
        const char* slot;
    } rows[] = {{0, "Default", 1.0f, 2, "Built-in Layer 0"}, {1, "Not Walkable", 1.0f, 0, "Built-in Layer 1"},
                {2, "Jump", 2.0f, 2, "Built-in Layer 2"}, {3, "", 1.0f, 3, "User Layer 0"},
                {31, "", 1.0f, 3, "User Layer 28"}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(r.name, layers->GetLayer(r.index).name);
        EXPECT_EQ(r.cost, layers->GetLayerCost((unsigned)r.index));
        EXPECT_EQ(r.editType, layers->GetLayer(r.index).editType);
        EXPECT_EQ(r.slot, NavMeshLayers::GetSlotName(r.index));
    }
    // The lookup wants the whole name in the same case and gives -1 when nothing matches. An empty
    // name finds the first unnamed layer, which is 3 because layers 0 to 2 have names.
    EXPECT_EQ(2, layers->GetNavMeshLayerFromName("Jump"));
    EXPECT_EQ(-1, layers->GetNavMeshLayerFromName("jump"));
    EXPECT_EQ(3, layers->GetNavMeshLayerFromName(""));
    EXPECT_EQ(-1, layers->GetNavMeshLayerFromName("Jump "));
}

TEST(NavMeshLayers, CostsOutsideTheTableAreRefusedAndResetKeepsUserNames)
{
    auto layers = DefaultLayers();
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(0.0f, layers->GetLayerCost(32));
    // The index is unsigned, so -1 arrives as the largest value and is refused like 32.
    EXPECT_EQ(0.0f, layers->GetLayerCost((unsigned)-1));
    layers->SetLayerCost(32, 7.0f);
    // One message for each of the two reads and one for the write.
    EXPECT_EQ(3, log.Count("Index out of bounds"));
    // No edit-type check: "Not Walkable" takes a cost too.
    layers->SetLayerCost(1, 5.0f);
    EXPECT_EQ(5.0f, layers->GetLayerCost(1));
    layers->SetLayerName(7, "Water");
    layers->SetLayerCost(7, 9.0f);
    // Layer 7 now has a name and a cost of its own, and layer 1 a changed cost. Reset puts both
    // costs back to 1 but leaves the name of the user layer.
    layers->Reset();
    EXPECT_EQ("Water", layers->GetLayer(7).name);
    EXPECT_EQ(1.0f, layers->GetLayerCost(7));
    EXPECT_EQ(3, layers->GetLayer(7).editType);
    EXPECT_EQ(1.0f, layers->GetLayerCost(1));
}

TEST(NavMeshLayers, TheTypeTreeMarksFieldsThatMayNotBeEdited)
{
    auto layers = DefaultLayers();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, layers.get(), (int32_t)sizeof(NavMeshLayers));
    layers->TransferEntry(builder);
    int entry = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        // Other children of the root are passed over, so the counter stays equal to the slot
        // index.
        if (child.m_Type != "NavMeshLayerData")
            continue;
        SCOPED_TRACE(entry);
        EXPECT_EQ(NavMeshLayers::GetSlotName(entry).c_str(), child.m_Name);
        // The iterator steps below rely on exactly three fields, so a different count has to end
        // the test here.
        ASSERT_EQ(3u, child.m_Children.size());
        auto field = child.m_Children.begin();
        EXPECT_EQ("name", field->m_Name);
        // The mask picks out the two flag bits under test. Built-in names carry 0x10, user names
        // neither bit.
        EXPECT_EQ(entry < 3 ? 0x10u : 0u, field->m_MetaFlag & 0x11u);
        ++field;
        EXPECT_EQ("cost", field->m_Name);
        // Only "Not Walkable" has its cost marked. This matches the default edit types: 0 marks
        // name and cost, 2 the name alone, 3 neither.
        EXPECT_EQ(entry == 1 ? 0x10u : 0u, field->m_MetaFlag & 0x11u);
        ++field;
        EXPECT_EQ("editType", field->m_Name);
        EXPECT_EQ(0x11u, field->m_MetaFlag & 0x11u);
        ++entry;
    }
    // Without this count the test would also pass if no child had matched.
    EXPECT_EQ(32, entry);
}

TEST(NavMeshLayers, StoredTablesOfAnyLengthLoadAsThirtyTwoLayers)
{
    // With 20 entries, layers 20 to 31 have to be filled in. With 40, the last eight have no layer
    // to go to. Both odd lengths are stored with type trees.
    struct Case
    {
        int stored;
        bool typeTrees;
        bool bigEndian;
    } cases[] = {{32, true, false}, {32, false, true}, {32, true, true}, {20, true, false}, {40, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored << (c.typeTrees ? " with trees" : "") << (c.bigEndian ? " big" : ""));
        ScopedDataFiles data;
        // The name is built from the case's values, such as "mainData-3210" for 32 entries with
        // trees in little endian, so no two cases share a file.
        const std::string mainData = data.Path("mainData-" + std::to_string(c.stored) + std::to_string(c.typeTrees) +
            std::to_string(c.bigEndian));
        SerializedFileWriterOptions options;
        options.typeTrees = c.typeTrees;
        options.bigEndian = c.bigEndian;
        SerializedFileWriter writer(options);
        StoredLayers stored = NumberedLayers(c.stored);
        ASSERT_TRUE(writer.AddObject(2, ClassID_NavMeshLayers, stored));
        ASSERT_TRUE(writer.WriteToFile(mainData));
        // The slot is emptied before the load, and at the end of each round the loaded table is
        // deleted, so no case sees the layers of the one before.
        ScopedLayersSlot slot;
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
        NavMeshLayers* layers = GetNavMeshLayers();
        ASSERT_NE(nullptr, layers);
        for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        {
            SCOPED_TRACE(i);
            if (i < c.stored)
            {
                EXPECT_EQ("Area " + std::to_string(i), layers->GetLayer(i).name);
                EXPECT_EQ(3.0f + (float)i, layers->GetLayerCost((unsigned)i));
                EXPECT_EQ(i % 4, layers->GetLayer(i).editType);
            }
            else
            {
                // Completed with the defaults of a user layer.
                EXPECT_EQ("", layers->GetLayer(i).name);
                EXPECT_EQ(1.0f, layers->GetLayerCost((unsigned)i));
                EXPECT_EQ(3, layers->GetLayer(i).editType);
            }
        }
        // A table that is too short or too long must load without an error in the log.
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    }
}

TEST(NavMeshLayers, TheAssetsPathSearchTakesTheTableCosts)
{
    using NavMeshPathTestMeshes::Rect;
    // Two rows of three squares; the middle of the lower row is area 3.
    NavMeshTileBuilder b;
    // The four codes are the neighbours to the west, north, east and south as polygon index plus
    // one, with 0 for a wall. Here 4 is polygon 3 above and 2 is polygon 1 to the east.
    Rect(b, 0, 2, 0, 2, 0, 4, 2, 0);
    Rect(b, 2, 4, 0, 2, 1, 5, 3, 0, 3);
    Rect(b, 4, 6, 0, 2, 2, 6, 0, 0);
    Rect(b, 0, 2, 2, 4, 0, 0, 5, 1);
    Rect(b, 2, 4, 2, 4, 4, 0, 6, 2);
    Rect(b, 4, 6, 2, 4, 5, 0, 0, 3);
    const std::vector<uint8_t> set = BuildNavMeshTileSet(NavMeshTestTiles::GridParameters(4), {{(1u << 8), b.Build()}});
    NavMesh* mesh = NewObject<NavMesh>();
    mesh->SetMeshData(set.data(), set.size());
    auto layers = DefaultLayers();
    // Declared after the table, so the context is restored before the table is deleted.
    ScopedLayersSlot slot(layers.get());
    NavMeshLayerFilter filter;
    NavMeshPathRecord record;
    // The result is the number of polygons on the path: 0, 1 and 2 straight along the lower row.
    EXPECT_EQ(3, mesh->CalculatePath(&record, Vector3f(1, 0, 1), Vector3f(5, 0, 1), filter));
    // Crossing the middle square now costs 2 * 10, while the detour over polygons 3, 4 and 5 stays
    // at cost 1 per unit.
    layers->SetLayerCost(3, 10.0f);
    // The filter's own costs are all 1: the table's cost of area 3 sends the path round.
    EXPECT_EQ(5, mesh->CalculatePath(&record, Vector3f(1, 0, 1), Vector3f(5, 0, 1), filter));
    EXPECT_EQ(NavMeshPathRecord::kComplete, record.status);
    // The checks above are all EXPECT, so a failed one does not skip this deletion.
    DeleteObjectInternal(mesh);
}
