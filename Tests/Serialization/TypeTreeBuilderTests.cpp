#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "SerializationTestSupport.h"

using namespace SerializationTest;

namespace
{
template<class T>
void BuildTree(T& object, TypeTree& tree, uint32_t flags = 0)
{
    TypeTreeBuilder builder(tree, flags, &object, (int32_t)sizeof(T));
    builder.BeginTransfer("Base", T::GetTypeString(), &object, 0);
    object.Transfer(builder);
    builder.EndTransfer();
}

const TypeTree* Child(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

struct NodeExpectation
{
    const char* path; // names from the root joined with '/'
    const char* type;
    int32_t byteSize;
    uint32_t metaFlags;
    int32_t isArray;
};

const TypeTree* FindPath(const TypeTree& root, const std::string& path)
{
    const TypeTree* node = &root;
    size_t start = 0;
    while (node && start < path.size())
    {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        node = Child(*node, part.c_str());
        start = end == std::string::npos ? path.size() : end + 1;
    }
    return node;
}

void CheckPreOrder(const TypeTree& node, int32_t& expected)
{
    EXPECT_EQ(node.m_Index, expected) << node.m_Name;
    ++expected;
    for (const TypeTree& child : node.m_Children)
    {
        EXPECT_EQ(child.m_Father, &node);
        CheckPreOrder(child, expected);
    }
}

struct Empty
{
    static const char* GetTypeString() { return "Empty"; }
    template<class TF>
    void Transfer(TF&)
    {
    }
};

// Marks its own node from inside its Transfer.
struct Quat
{
    float x = 0, y = 0, z = 0, w = 1;
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.AddMetaFlag(MetaFlag::VectorRecord);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct Holder
{
    Quat rotation;
    static const char* GetTypeString() { return "Holder"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(rotation, "m_Rotation", 0x1);
    }
};

struct AlignFirst
{
    int32_t a = 0;
    static const char* GetTypeString() { return "AlignFirst"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Align();
        transfer.Transfer(a, "a");
    }
};
} // namespace

TEST(TypeTreeBuilder, FixtureTreeMatchesTheNamingRules)
{
    Fixture fixture;
    TypeTree tree;
    BuildTree(fixture, tree);

    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Fixture");
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(tree.m_ByteSize, -1);
    EXPECT_EQ(tree.m_Father, nullptr);
    EXPECT_EQ(tree.m_MetaFlag, MetaFlag::ChildAligns);

    const NodeExpectation expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 8, 0x10041, 0},
        {"m_GameObject/m_FileID", "int", 4, 0x10041, 0},
        {"m_GameObject/m_PathID", "int", 4, 0x10041, 0},
        {"m_Enabled", "UInt8", 1, 0x101 | MetaFlag::AlignAfter, 0},
        {"m_Name", "string", -1, MetaFlag::ChildAligns, 0},
        {"m_Name/Array", "Array", -1, 0x4001, 1},
        {"m_Name/Array/size", "int", 4, 0x1, 0},
        {"m_Name/Array/data", "char", 1, 0x1, 0},
        {"m_Count", "int", 4, 0, 0},
        {"m_Weight", "float", 4, 0, 0},
        {"m_Precise", "double", 8, 0, 0},
        {"m_Short", "SInt16", 2, 0, 0},
        {"m_Unsigned16", "UInt16", 2, 0, 0},
        {"m_Flag", "bool", 1, 0, 0},
        {"m_Letter", "char", 1, MetaFlag::AlignAfter, 0},
        {"m_Big", "SInt64", 8, 0, 0},
        {"m_BigUnsigned", "UInt64", 8, 0, 0},
        {"m_Position", "Vector3f", 12, MetaFlag::VectorRecord, 0},
        {"m_Position/x", "float", 4, 0, 0},
        {"m_Position/z", "float", 4, 0, 0},
        {"m_Materials", "vector", -1, 0x40, 0},
        {"m_Materials/Array", "Array", -1, 0x40, 1},
        {"m_Materials/Array/data", "PPtr<Material>", 8, 0x40, 0},
        {"m_Materials/Array/data/m_PathID", "int", 4, 0x41, 0},
        {"m_Weights", "vector", -1, 0, 0},
        {"m_Weights/Array/data", "float", 4, 0, 0},
        {"m_Table", "map", -1, MetaFlag::ChildAligns, 0},
        {"m_Table/Array/data", "pair", -1, MetaFlag::ChildAligns, 0},
        {"m_Table/Array/data/first", "string", -1, MetaFlag::ChildAligns, 0},
        {"m_Table/Array/data/second", "int", 4, 0, 0},
        {"m_Ids", "set", -1, 0, 0},
        {"m_Points/Array/data", "Vector3f", 12, MetaFlag::VectorRecord, 0},
        {"m_Slots/Array/data", "Slot", -1, MetaFlag::ChildAligns, 0},
        {"m_Slots/Array/data/order", "SInt16", 2, MetaFlag::AlignAfter, 0},
        {"m_Pair", "pair", -1, MetaFlag::ChildAligns, 0},
        {"m_Data", "TypelessData", -1, MetaFlag::AlignAfter, 1},
        {"m_Data/size", "int", 4, 0, 0},
        {"m_Data/data", "UInt8", 1, 0, 0},
    };
    for (const NodeExpectation& e : expected)
    {
        const TypeTree* node = FindPath(tree, e.path);
        ASSERT_NE(node, nullptr) << e.path;
        EXPECT_EQ(node->m_Type, e.type) << e.path;
        EXPECT_EQ(node->m_ByteSize, e.byteSize) << e.path;
        EXPECT_EQ(node->m_MetaFlag, e.metaFlags) << e.path;
        EXPECT_EQ(node->m_IsArray, e.isArray) << e.path;
    }

    // Pre-order numbering over the whole tree.
    int32_t next = 0;
    CheckPreOrder(tree, next);
    EXPECT_EQ(FindPath(tree, "m_GameObject")->m_Index, 1);
    EXPECT_EQ(FindPath(tree, "m_GameObject/m_FileID")->m_Index, 2);
    EXPECT_EQ(FindPath(tree, "m_GameObject/m_PathID")->m_Index, 3);
    EXPECT_EQ(FindPath(tree, "m_Enabled")->m_Index, 4);
}

TEST(TypeTreeBuilder, OffsetsAndDirectPointersLocateFields)
{
    Fixture fixture;
    TypeTree tree;
    BuildTree(fixture, tree);
    EXPECT_EQ(tree.m_ByteOffset, 0);
    const intptr_t base = (intptr_t)&fixture;
    EXPECT_EQ(FindPath(tree, "m_Count")->m_ByteOffset, (int32_t)((intptr_t)&fixture.m_Count - base));
    EXPECT_EQ(FindPath(tree, "m_Position/y")->m_ByteOffset, (int32_t)((intptr_t)&fixture.m_Position.y - base));
    EXPECT_EQ(FindPath(tree, "m_Count")->m_DirectPtr, &fixture.m_Count);
    // Scratch words and scratch elements lie outside the object.
    const TypeTree* fileID = FindPath(tree, "m_GameObject/m_FileID");
    EXPECT_EQ(fileID->m_ByteOffset, -1);
    EXPECT_NE(fileID->m_DirectPtr, nullptr);
    EXPECT_EQ(FindPath(tree, "m_Weights/Array/data")->m_ByteOffset, -1);
    EXPECT_EQ(FindPath(tree, "m_Name/Array")->m_DirectPtr, nullptr);
}

TEST(TypeTreeBuilder, EdgeCases)
{
    {
        Empty empty;
        TypeTree tree;
        BuildTree(empty, tree);
        EXPECT_EQ(tree.m_ByteSize, 0);
        EXPECT_TRUE(tree.m_Children.empty());
    }
    {
        Vec3 v;
        TypeTree tree;
        BuildTree(v, tree);
        EXPECT_EQ(tree.m_ByteSize, 12);
    }
    {
        Holder h;
        TypeTree tree;
        BuildTree(h, tree);
        const TypeTree* rotation = Child(tree, "m_Rotation");
        ASSERT_NE(rotation, nullptr);
        EXPECT_EQ(rotation->m_MetaFlag, 0x1u | MetaFlag::VectorRecord);
        EXPECT_EQ(rotation->m_ByteSize, 16);
        for (const TypeTree& c : rotation->m_Children)
            EXPECT_EQ(c.m_MetaFlag, 0x1u);
        EXPECT_EQ(tree.m_MetaFlag, 0u);
    }
    {
        // Align before any child changes nothing.
        AlignFirst a;
        TypeTree tree;
        BuildTree(a, tree);
        EXPECT_EQ(tree.m_MetaFlag, 0u);
        EXPECT_EQ(tree.m_ByteSize, 4);
        EXPECT_EQ(tree.m_Children.front().m_MetaFlag, 0u);
    }
}

TEST(TypeTree, CopyIsDeepAndChildrenPointAtTheCopy)
{
    Fixture fixture;
    TypeTree tree;
    BuildTree(fixture, tree);
    TypeTree copy(tree);
    EXPECT_EQ(copy.m_Children.size(), tree.m_Children.size());
    int32_t next = 0;
    CheckPreOrder(copy, next);
    const TypeTree* name = FindPath(copy, "m_Name/Array/data");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_Type, "char");
    EXPECT_NE(name, FindPath(tree, "m_Name/Array/data"));

    TypeTree assigned;
    assigned = copy;
    next = 0;
    CheckPreOrder(assigned, next);
    copy.ClearChildren();
    EXPECT_TRUE(copy.m_Children.empty());
    EXPECT_FALSE(assigned.m_Children.empty());
}
