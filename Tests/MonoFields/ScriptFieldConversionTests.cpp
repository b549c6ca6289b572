// Script data read by name after the script changed (fields added, removed, retyped, renamed), and
// damaged data: counts and lengths that the bytes cannot hold, and streams cut short.
#include <gtest/gtest.h>

#include <cstring>

#include "MonoFields/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/ConvertingReader.h"

namespace
{
// The offsets of the counts of Counts's fields, as the fields are declared.
struct CountCase
{
    const char* field;
    size_t offset;
    const char* afterDamage;
};
const CountCase kCounts[] = {
    {"ints", 0, "[]"},     {"text", 4, "\"\""},    {"texts", 8, "[]"},    {"leaves", 12, "[]"},
    {"targets", 16, "[]"}, {"colors", 20, "[]"},   {"offsets", 24, "[]"}, {"styles", 28, "[]"},
    {"list", 32, "[]"},    {"bytes", 36, "[]"},    {"points", 40, "[]"},
};
} // namespace

TEST(ScriptFieldConversion, ChangedScriptLoadsWhatStillMatches)
{
    RegisterFieldRename("ChangedAfter", "oldName", "newName");
    GameObject* gameObject = NewFieldTestGameObject();
    GameObject* other = NewFieldTestGameObject();
    MonoObject* before = NewScriptInstance("ChangedBefore");
    SetObjectField(before, "target", WrapperOf(*gameObject));
    dynamic_array<uint8_t> bytes = WriteScriptFields(before);
    TypeTree stored;
    BuildScriptTree(FieldClass("ChangedBefore"), before, stored);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        dynamic_array<uint8_t> data = bigEndian ? SwapScriptBytes(stored, bytes) : bytes;
        MonoObject* after = NewScriptInstance("ChangedAfter");
        SetObjectField(after, "missingTarget", WrapperOf(*other));
        LogCapture log;
        ConvertScriptFields(stored, data, after, bigEndian ? (uint32_t)TransferInstructionFlags::kSwapEndianess : 0u);
        const FieldCase cases[] = {
            {"kept", "1"},
            // int to float and byte to int through the basic conversions.
            {"retyped", "7"},
            {"narrowed", "9"},
            // Not stored: single fields, strings, string arrays and nested classes keep their values,
            // other arrays become empty.
            {"added", "42"},
            {"missingInts", "[]"},
            {"missingWords", "[\"keep\"]"},
            {"missingLeaf", "{8,\"eight\"}"},
            {"numbers", "[4,5]"},
            {"leaf", "{3,\"three\"}"},
            {"renamedText", "\"old\""},
            // Renamed under the script class's name.
            {"newName", "\"renamed\""},
            // A string stored where an int is now: no conversion, the value stays.
            {"retypedText", "66"},
        };
        for (const FieldCase& c : cases)
            EXPECT_EQ(FieldText(after, c.field), c.expected) << c.field;
        EXPECT_EQ(GetObjectField(after, "target"), WrapperOf(*gameObject));
        EXPECT_EQ(GetObjectField(after, "missingTarget"), WrapperOf(*other));
        EXPECT_EQ(log.Text(), "");
    }
    DeleteObjectInternal(gameObject);
    DeleteObjectInternal(other);
}

TEST(ScriptFieldConversion, CountsBeyondTheDataAreErrors)
{
    MonoObject* empty = NewScriptInstance("Counts");
    dynamic_array<uint8_t> bytes = WriteScriptFields(empty);
    ASSERT_EQ(bytes.size(), 48u);
    TypeTree tree;
    BuildScriptTree(FieldClass("Counts"), empty, tree);
    for (const CountCase& c : kCounts)
    {
        for (int32_t count : {0x7FFFFFFF, -1, 1000})
        {
            SCOPED_TRACE(std::string(c.field) + " " + std::to_string(count));
            dynamic_array<uint8_t> damaged(bytes);
            memcpy(damaged.data() + c.offset, &count, 4);
            {
                LogCapture log(LogCapture::kQuietConsole);
                MonoObject* target = NewScriptInstance("Counts");
                ReadScriptFields(damaged, target);
                EXPECT_EQ(FieldText(target, c.field), c.afterDamage);
                EXPECT_NE(log.Text().find("is corrupted"), std::string::npos) << log.Text();
            }
            {
                LogCapture log(LogCapture::kQuietConsole);
                MonoObject* target = NewScriptInstance("Counts");
                ConvertScriptFields(tree, damaged, target);
                EXPECT_EQ(FieldText(target, c.field), c.afterDamage);
                EXPECT_NE(log.Text().find("is corrupted"), std::string::npos) << log.Text();
            }
        }
    }
}

TEST(ScriptFieldConversion, StreamsCutShortReadWithoutCrashing)
{
    MonoObject* source = NewScriptInstance("AllTypes");
    CallScriptMethod(source, "Fill");
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    TypeTree tree;
    BuildScriptTree(FieldClass("AllTypes"), source, tree);
    for (size_t size = 0; size < bytes.size(); size += 3)
    {
        SCOPED_TRACE(size);
        dynamic_array<uint8_t> cut(bytes);
        cut.resize_uninitialized(size);
        LogCapture log(LogCapture::kQuietConsole);
        ReadScriptFields(cut, NewScriptInstance("AllTypes"));
        ConvertScriptFields(tree, cut, NewScriptInstance("AllTypes"));
        EXPECT_NE(log.Text().find("is corrupted"), std::string::npos);
    }
}
