// The fuzz target's seeds: written from the tests' scripts (by hand, with
// --gtest_also_run_disabled_tests --gtest_filter=*WriteSeeds*), and replayed here through the
// target's body.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MonoFields/Fuzz/ScriptFieldFuzzBody.h"
#include "MonoFields/ScriptFieldTestSupport.h"
#include "Tools/SerializedFileWriter/ScriptBehaviourWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The files directly in the corpus directory, without descending into subdirectories. The
// iterator's order is unspecified, so a caller must not rely on which seed comes first.
std::vector<std::string> SeedFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_TEST_FIELD_SEED_CORPUS))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    return files;
}

// Lays out one seed as a byte for the class, a byte for the kind and then the payload. A seed for
// class 3, for example, starts with the byte 3. An existing file of the same name is replaced, and
// binary mode keeps payload bytes that look like line ends from being translated.
void WriteSeed(const std::string& name, uint8_t classIndex, uint8_t kind, const uint8_t* bytes, size_t size)
{
    std::ofstream out(std::string(KAVRA_TEST_FIELD_SEED_CORPUS) + "/" + name, std::ios::binary);
    const uint8_t header[2] = {classIndex, kind};
    out.write((const char*)header, 2);
    out.write((const char*)bytes, (std::streamsize)size);
}

// The position of the name in kClasses, which is what the seed's first byte holds. Reordering that
// table changes the class that existing seeds select, so they must be written again. ADD_FAILURE
// doesn't leave the function, so an unknown name is reported and 0 is returned.
uint8_t ClassIndex(const char* name)
{
    for (size_t i = 0; i < ScriptFieldFuzz::kClassCount; ++i)
        if (std::string(ScriptFieldFuzz::kClasses[i]) == name)
            return (uint8_t)i;
    ADD_FAILURE() << name;
    return 0;
}
} // namespace

// Writes five seeds for each of the six classes, 30 files in all: direct, swapped, converting, and
// a serialized file in each byte order.
TEST(ScriptFieldFuzzCorpus, DISABLED_WriteSeeds)
{
    for (const char* className : {"AllTypes", "Counts", "Deep", "Styled", "Empties", "Skinned"})
    {
        MonoObject* instance = NewScriptInstance(className);
        // Fill is optional: a class without a parameterless one is stored with the values a new
        // instance has.
        if (mono_class_get_method_from_name(mono_object_get_class(instance), "Fill", 0) != nullptr)
            CallScriptMethod(instance, "Fill");
        const uint8_t index = ClassIndex(className);
        dynamic_array<uint8_t> bytes = WriteScriptFields(instance);
        TypeTree tree;
        BuildScriptTree(mono_object_get_class(instance), instance, tree);
        // Swapping needs the tree, because the raw bytes alone don't tell how wide each value is.
        dynamic_array<uint8_t> swapped = SwapScriptBytes(tree, bytes);
        WriteSeed(std::string(className) + "-direct", index, ScriptFieldFuzz::kDirect, bytes.data(), bytes.size());
        WriteSeed(std::string(className) + "-swapped", index, ScriptFieldFuzz::kSwapped, swapped.data(), swapped.size());
        // The same payload as the direct seed; the kind byte alone sends it to the other reader.
        WriteSeed(std::string(className) + "-converting", index, ScriptFieldFuzz::kConverting, bytes.data(), bytes.size());
        for (bool bigEndian : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ScriptBehaviourRecord record;
            record.instance = instance;
            record.klass = mono_object_get_class(instance);
            ASSERT_TRUE(writer.AddObject(1, ClassID_MonoBehaviour, record));
            dynamic_array<uint8_t> file(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(file));
            WriteSeed(std::string(className) + (bigEndian ? "-file-big" : "-file"), index, ScriptFieldFuzz::kSerializedFile,
                      file.data(), file.size());
        }
    }
}

TEST(ScriptFieldFuzzCorpus, SeedsReplayWithoutFailure)
{
    const std::vector<std::string> seeds = SeedFiles();
    // Without this an empty directory would pass, since the loop would check nothing.
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds)
    {
        SCOPED_TRACE(seed);
        std::ifstream in(seed, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. Stream buffer iterators also keep whitespace bytes, which
        // formatted reads would skip.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A new capture for each seed, so that reported text belongs to the seed named in the
        // trace.
        LogCapture log;
        ScriptFieldFuzz::FuzzScriptFieldInput(bytes.data(), bytes.size());
        // The seeds are intact data: nothing to report.
        EXPECT_EQ(log.Text(), "");
    }
}
