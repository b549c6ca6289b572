// Each stored field kind of a script, through every transfer kind: values read back, the type
// tree's names and flags, which fields are stored at all, and how deep nested classes go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MonoFields/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
const char* const kReaderNames[] = {"direct", "swapped", "converting"};
} // namespace

TEST(ScriptFieldKinds, EveryKindReadsBackWithEachReader)
{
    for (ReaderKind kind : {kDirect, kSwapped, kConverting})
    {
        SCOPED_TRACE(kReaderNames[kind]);
        LogCapture log;
        MonoObject* source = NewScriptInstance("AllTypes");
        CallScriptMethod(source, "Fill");
        MonoObject* target = NewScriptInstance("AllTypes");
        ReadScriptFieldsWith(kind, source, target);
        for (const FieldCase& field : kAllTypesFilled)
            EXPECT_EQ(FieldText(target, field.field), field.expected) << field.field;
        EXPECT_EQ(log.Text(), "");
    }
}

TEST(ScriptFieldKinds, ReadersReplaceArraysAndKeepNothingOld)
{
    // A read gives every array field a new array of exactly the stored count: empty stays empty
    // (never null), and a longer old array is not reused.
    MonoObject* source = NewScriptInstance("AllTypes");
    CallScriptMethod(source, "Fill");
    SetObjectField(source, "ints", nullptr);
    SetObjectField(source, "texts", nullptr);
    MonoObject* target = NewScriptInstance("AllTypes");
    CallScriptMethod(target, "Fill");
    MonoObject* oldFloats = GetObjectField(target, "floats");
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    ReadScriptFields(bytes, target);
    EXPECT_EQ(FieldText(target, "ints"), "[]");
    EXPECT_EQ(FieldText(target, "texts"), "[]");
    EXPECT_NE(GetObjectField(target, "floats"), oldFloats);
    EXPECT_EQ(FieldText(target, "floats"), "[0.5,-2]");
}

TEST(ScriptFieldKinds, StoredBytesOfEdgeValues)
{
    MonoObject* source = NewScriptInstance("Edges");
    CallScriptMethod(source, "Fill");
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    // matrix 0, color32 64, precise 68, flag 76 (+3 padding), small 80 (+3), count 84.
    ASSERT_EQ(bytes.size(), 88u);
    // The matrix element in row 0, column 1 is the second float.
    float second;
    memcpy(&second, bytes.data() + 4, 4);
    EXPECT_EQ(second, 5.0f);
    // The colour's bytes are r, g, b, a in the native stream and in the swapped one alike.
    EXPECT_EQ(std::vector<uint8_t>(bytes.data() + 64, bytes.data() + 68), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.data() + 76, bytes.data() + 88),
              (std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0}));
    TypeTree tree;
    BuildScriptTree(FieldClass("Edges"), source, tree);
    dynamic_array<uint8_t> swapped = SwapScriptBytes(tree, bytes);
    EXPECT_EQ(std::vector<uint8_t>(swapped.data() + 64, swapped.data() + 68), (std::vector<uint8_t>{1, 2, 3, 4}));
    // A double is 8 bytes: the swapped stream reverses all of them.
    std::vector<uint8_t> reversed(bytes.data() + 68, bytes.data() + 76);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(std::vector<uint8_t>(swapped.data() + 68, swapped.data() + 76), reversed);
    MonoObject* target = NewScriptInstance("Edges");
    EXPECT_EQ(ReadScriptFieldsSwapped(swapped, target), bytes.size());
    EXPECT_EQ(FieldText(target, "color32"), "(1,2,3,4)");
    EXPECT_EQ(FieldText(target, "precise"), FieldText(source, "precise"));
    EXPECT_EQ(FieldText(target, "matrix"), FieldText(source, "matrix"));
}

TEST(ScriptFieldKinds, TypeTreeNamesAndFlags)
{
    struct NodeCase
    {
        const char* path;
        const char* type;
        uint32_t metaFlags;
        int32_t byteSize;
        int32_t version;
    };
    const uint32_t s = 0x800;
    const uint32_t align = MetaFlag::AlignAfter;
    const uint32_t childAligns = MetaFlag::ChildAligns;
    const uint32_t vector = MetaFlag::VectorRecord;
    const NodeCase cases[] = {
        {"flag", "UInt8", 0x900 | align, 1, 1},
        {"small", "UInt8", s | align, 1, 1},
        {"count", "int", s, 4, 1},
        {"ratio", "float", s, 4, 1},
        {"precise", "double", s, 8, 1},
        {"text", "string", s | childAligns, -1, 1},
        {"text/Array", "Array", s | 0x1 | align, -1, 1},
        {"text/Array/data", "char", s | 0x1, 1, 1},
        {"v2", "Vector2f", s | vector, 8, 1},
        {"v3", "Vector3f", s | vector, 12, 1},
        {"v3/z", "float", s, 4, 1},
        {"v4", "Vector4f", s | vector, 16, 1},
        {"rect", "Rectf", s, 16, 2},
        {"rect/height", "float", s, 4, 1},
        {"rotation", "Quaternionf", s, 16, 1},
        {"matrix", "Matrix4x4f", s, 64, 1},
        {"matrix/e01", "float", s, 4, 1},
        {"box", "AABB", s, 24, 1},
        {"box/m_Extent", "Vector3f", s | vector, 12, 1},
        {"color", "ColorRGBA", s | vector, 16, 1},
        {"color/a", "float", s | 0x1, 4, 1},
        {"color32", "ColorRGBA", s, 4, 2},
        {"color32/rgba", "unsigned int", s | 0x1, 4, 1},
        {"mask", "BitField", s, 4, 2},
        {"mask/m_Bits", "unsigned int", s | 0x400001, 4, 1},
        {"byteEnum", "UInt8", s | align, 1, 1},
        {"intEnum", "int", s, 4, 1},
        {"leaf", "Leaf", s | childAligns, -1, 1},
        {"leaf/number", "int", s, 4, 1},
        {"leaf/word", "string", s | childAligns, -1, 1},
        {"bytes", "vector", s | childAligns, -1, 1},
        {"bytes/Array", "Array", s | align, -1, 1},
        {"bytes/Array/size", "int", s, 4, 1},
        {"bytes/Array/data", "UInt8", s, 1, 1},
        {"flags", "vector", 0x900 | childAligns, -1, 1},
        {"ints/Array/data", "int", s, 4, 1},
        {"texts/Array/data", "string", s | childAligns, -1, 1},
        {"texts/Array/data/Array/data", "char", s | 0x1, 1, 1},
        {"v3s/Array/data", "Vector3f", s, 12, 1},
        {"v4s/Array/data", "Vector4f", s | vector, 16, 1},
        {"colors/Array/data", "ColorRGBA", s | vector, 16, 1},
        {"colors32/Array/data", "ColorRGBA", s, 4, 2},
        {"rects/Array/data", "Rectf", s, 16, 2},
        {"masks/Array/data", "BitField", s, 4, 2},
        {"byteEnums/Array/data", "UInt8", s, 1, 1},
        {"intList", "vector", s, -1, 1},
        {"intList/Array/data", "int", s, 4, 1},
        {"stringList/Array/data", "string", s | childAligns, -1, 1},
        {"leafList", "Leaf", s | childAligns, -1, 1},
        {"leafList/Array/data", "Generic Mono", s | childAligns, -1, 1},
        {"leafList/Array/data/word", "string", s | childAligns, -1, 1},
        {"leaves/Array/data/number", "int", s, 4, 1},
        {"target", "PPtr<$GameObject>", s, 8, 1},
        {"target/m_PathID", "int", s | 0x1, 4, 1},
        {"part", "PPtr<$Component>", s, 8, 1},
        {"targets/Array/data", "PPtr<$GameObject>", s, 8, 1},
        {"partList/Array/data", "PPtr<$Component>", s, 8, 1},
        {"curve", "AnimationCurve", s, -1, 2},
        {"curve/m_Curve", "vector", s | 0x1, -1, 1},
        {"curve/m_Curve/Array/data", "Keyframe", s | 0x1, 16, 1},
        {"curve/m_Curve/Array/data/outSlope", "float", s | 0x1, 4, 1},
        {"curve/m_PostInfinity", "int", s | 0x1, 4, 1},
        {"gradient", "GradientNEW", s | childAligns, 0, 1},
        {"last", "int", s, 4, 1},
    };
    // Described with an instance and without one: the same tree.
    for (bool withInstance : {true, false})
    {
        SCOPED_TRACE(withInstance ? "instance" : "class only");
        MonoObject* instance = withInstance ? NewScriptInstance("AllTypes") : nullptr;
        TypeTree tree;
        BuildScriptTree(FieldClass("AllTypes"), instance, tree);
        for (const NodeCase& c : cases)
        {
            const TypeTree* node = FindNode(tree, c.path);
            ASSERT_NE(node, nullptr) << c.path;
            EXPECT_EQ(std::string(node->m_Type.c_str()), c.type) << c.path;
            EXPECT_EQ(node->m_MetaFlag, c.metaFlags) << c.path << std::hex << " " << node->m_MetaFlag;
            if (c.byteSize != 0)
            {
                EXPECT_EQ(node->m_ByteSize, c.byteSize) << c.path;
            }
            EXPECT_EQ(node->m_Version, c.version) << c.path;
        }
    }
}

TEST(ScriptFieldKinds, WhichFieldsAreStored)
{
    // Base class first; private fields of the derived class only (its attribute), the base's marked
    // one only; statics, constants, readonly, non-serialized, other numbers, objects, delegates,
    // multi-dimensional and jagged arrays, arrays of double, bounds and curves, other structs and
    // a field of the class's own type are not stored.
    LogCapture log(LogCapture::kQuietConsole);
    TypeTree tree;
    BuildScriptTree(FieldClass("Selection"), NewScriptInstance("Selection"), tree);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"baseField", "baseMarked", "pub", "priv", "self", "holder"}));
    // A script-typed field is a reference, even to its own class; a nested class's field of its
    // own type is not stored.
    EXPECT_EQ(std::string(FindNode(tree, "self")->m_Type.c_str()), "PPtr<$Selection>");
    EXPECT_EQ(ChildNames(*FindNode(tree, "holder")), (std::vector<std::string>{"before", "after"}));
    // The enum based on short is reported for the field and for the array.
    EXPECT_EQ(log.Texts(LogType::Error),
              (std::vector<std::string>{"Unsupported enum type 'FieldTests.ShortEnum' used for field 'shortEnum' in class 'Selection'",
                                        "Unsupported enum type 'FieldTests.ShortEnum' used for field 'shortEnums' in class 'Selection'"}));
    // Classes that are not serializable (or abstract) are not stored, and neither are arrays of them.
    TypeTree skipped;
    BuildScriptTree(FieldClass("Skipped"), NewScriptInstance("Skipped"), skipped);
    EXPECT_EQ(ChildNames(skipped), (std::vector<std::string>{"kept"}));
}

TEST(ScriptFieldKinds, NestedClassesStopAtDepthEight)
{
    MonoObject* instance = NewScriptInstance("Deep");
    TypeTree tree;
    BuildScriptTree(FieldClass("Deep"), instance, tree);
    // chain is Depth1 at depth 1; Depth8 is at depth 8, where its nested field ends the level.
    std::string path = "chain";
    for (int depth = 1; depth < 8; ++depth)
    {
        const TypeTree* node = FindNode(tree, path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_EQ(ChildNames(*node).front(), "before");
        EXPECT_EQ(ChildNames(*node).back(), "after") << path;
        path += "/next";
    }
    const TypeTree* deepest = FindNode(tree, path);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(std::string(deepest->m_Type.c_str()), "Depth8");
    EXPECT_EQ(ChildNames(*deepest), (std::vector<std::string>{"before"}));
    // The elements of the Depth2 array are at depth 2 like the field next: the same limit.
    const TypeTree* deepestElement = FindNode(tree, "chain/nexts/Array/data/next/next/next/next/next/next");
    ASSERT_NE(deepestElement, nullptr);
    EXPECT_EQ(ChildNames(*deepestElement), (std::vector<std::string>{"before"}));
    // A cycle of two classes is cut the same way; the fields after the chain are all there.
    EXPECT_NE(FindNode(tree, "cycle/b/a/b/a/b/a/b/b"), nullptr);
    EXPECT_EQ(FindNode(tree, "cycle/b/a/b/a/b/a/b/a"), nullptr);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"chain", "cycle", "tail"}));

    // Every transfer left objects behind where the instance had nulls, and data round trips.
    SetIntField(GetObjectField(GetObjectField(instance, "chain"), "next"), "before", 12);
    dynamic_array<uint8_t> bytes = WriteScriptFields(instance);
    MonoObject* read = NewScriptInstance("Deep");
    EXPECT_EQ(ReadScriptFields(bytes, read), bytes.size());
    EXPECT_EQ(GetIntField(GetObjectField(GetObjectField(read, "chain"), "next"), "before"), 12);
}

TEST(ScriptFieldKinds, ListsAndNullFields)
{
    // Even a type tree leaves new empty lists and nested objects in null fields.
    MonoObject* instance = NewScriptInstance("AllTypes");
    ASSERT_EQ(GetObjectField(instance, "intList"), nullptr);
    TypeTree tree;
    BuildScriptTree(FieldClass("AllTypes"), instance, tree);
    EXPECT_EQ(FieldText(instance, "intList"), "[]");
    EXPECT_EQ(FieldText(instance, "leaf"), "{-1,\"fresh\"}");
    EXPECT_EQ(FieldText(instance, "curve"), "record");
    EXPECT_EQ(FieldText(instance, "ints"), "null");

    // A list of 3 elements with room for 8 stores a count of 3 and 3 elements.
    MonoObject* filled = NewScriptInstance("AllTypes");
    CallScriptMethod(filled, "Fill");
    dynamic_array<uint8_t> bytes = WriteScriptFields(filled);
    const TypeTree* list = FindNode(tree, "intList");
    ASSERT_NE(list, nullptr);
    MonoObject* reread = NewScriptInstance("AllTypes");
    ReadScriptFields(bytes, reread);
    EXPECT_EQ(FieldText(reread, "intList"), "[3,2,1]");
    // Lists read into an existing list with more elements shrink to the stored count.
    MonoObject* longer = NewScriptInstance("AllTypes");
    CallScriptMethod(longer, "Fill");
    CallScriptMethod(longer, "Fill");
    ReadScriptFields(bytes, longer);
    EXPECT_EQ(FieldText(longer, "leafList"), "[{1,\"one\"},{-1,\"fresh\"}]");
}

TEST(ScriptFieldKinds, OldBitFieldReadsAllHighBits)
{
    // A version-1 "BitField" with bit 5 set meant every layer.
    for (uint32_t stored : {0x21u, 0x1u})
    {
        MonoObject* source = NewScriptInstance("AllTypes");
        SetIntField(source, "mask", (int32_t)stored);
        dynamic_array<uint8_t> bytes = WriteScriptFields(source);
        TypeTree tree;
        BuildScriptTree(FieldClass("AllTypes"), source, tree);
        TypeTree* mask = const_cast<TypeTree*>(FindNode(tree, "mask"));
        ASSERT_NE(mask, nullptr);
        mask->m_Version = 1;
        MonoObject* target = NewScriptInstance("AllTypes");
        ConvertScriptFields(tree, bytes, target);
        EXPECT_EQ((uint32_t)GetIntField(target, "mask"), stored == 0x21u ? 0xFFFF0021u : 0x1u);
    }
}

TEST(ScriptFieldKinds, ElementsThatStoreNothing)
{
    // Three elements of a class without stored fields take no bytes after their count: the count
    // may exceed the bytes that remain.
    MonoObject* source = NewScriptInstance("Empties");
    CallScriptMethod(source, "Fill");
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    EXPECT_EQ(bytes.size(), 8u);
    LogCapture log;
    MonoObject* target = NewScriptInstance("Empties");
    EXPECT_EQ(ReadScriptFields(bytes, target), 8u);
    EXPECT_EQ(FieldText(target, "empties"), "[{},{},{}]");
    EXPECT_EQ(log.Text(), "");
}
