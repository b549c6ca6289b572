// Engine objects through serialized files and serialized copies.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializedCopy.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "SerializedFileTestScene.h"
#include "SerializedFileTestSupport.h"
#include "Tests/TestTransferEntries.h"

using namespace SerializedFileTest;

namespace
{
// Pushes two small engine classes through object copies, byte vectors, dependency collection and
// an in-memory serialized file, and compares what arrives. The test environment registers the
// classes before the first test runs, and Make then produces instances by class ID. A single
// templated Transfer per class names the fields for every path, so its order is also the byte
// order the size checks rely on. Public flags on StoredThing alter its layout per object, which
// lets a test set up a mismatch. The tests delete what they make by hand.
constexpr int32_t kStoredThingClassID = 35;
constexpr int32_t kOtherThingClassID = 36;

class StoredThing : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(StoredThing, EditorExtension, kStoredThingClassID, false)
public:
    StoredThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    KAVRA_TEST_TRANSFER_ENTRIES(StoredThing)

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Name, "m_Name");
        // The dependency flag is the sole difference between this reference and m_Loose, and the
        // collection test depends on it.
        transfer.Transfer(m_Other, "m_Other", MetaFlag::CollectDependency);
        transfer.Transfer(m_Loose, "m_Loose");
        // Off by default, so an object produced by a file read has no m_Extra in its layout even
        // when the stored data does.
        if (extraField)
            transfer.Transfer(m_Extra, "m_Extra");
    }
    // Records the mode of each call, so a test can check both how often the step ran and with what
    // argument.
    void PostLoad(int32_t mode) override { postLoads.push_back(mode); }
    // Differs from the initial 0, so a check that expects 0 would notice a Reset.
    void Reset() override { m_Value = -1; }
    // Lets two objects of one class carry different layouts; the refusal test sets it on both
    // sides before changing a field.
    bool IsTypeTreePerInstance() const override { return perInstance; }

    int32_t m_Value = 0;
    std::string m_Name;
    PPtr<StoredThing> m_Other;
    PPtr<StoredThing> m_Loose;
    int32_t m_Extra = 0;
    bool extraField = false;
    bool perInstance = false;
    std::vector<int32_t> postLoads;
};

class OtherThing : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(OtherThing, EditorExtension, kOtherThingClassID, false)
public:
    OtherThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    KAVRA_TEST_TRANSFER_ENTRIES(OtherThing)
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
    int32_t m_Value = 0;
};

void RegisterThings()
{
    // Base classes are registered ahead of the two classes derived from them.
    Object::RegisterClass();
    EditorExtension::RegisterClass();
    StoredThing::RegisterClass();
    OtherThing::RegisterClass();
}

class ThingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // One callback, filed under the StoredThing ID, registers OtherThing as well.
        Object::RegisterClassCallbacks(kStoredThingClassID, RegisterThings, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};
// Runs during static initialisation. GoogleTest takes ownership of the environment, calls SetUp
// before the first test and TearDown after the last.
testing::Environment* const s_ThingEnvironment = testing::AddGlobalTestEnvironment(new ThingEnvironment);

template<class T>
T* Make()
{
    // The cast is unchecked and relies on the class ID of T being registered for T itself.
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST(SerializedCopy, CopiesStateAndRunsPostLoadOnce)
{
    StoredThing* source = Make<StoredThing>();
    StoredThing* destination = Make<StoredThing>();
    source->m_Value = 17;
    source->m_Name = "source";
    // The source refers to itself, so the copy must keep pointing at the source and not be
    // redirected to the destination.
    source->m_Other = PPtr<StoredThing>(source->GetInstanceID());
    LogCapture log(LogCapture::kQuietConsole);
    CopySerialized(*source, *destination);
    EXPECT_EQ(destination->m_Value, 17);
    EXPECT_EQ(destination->m_Name, "source");
    EXPECT_EQ(destination->m_Other.GetInstanceID(), source->GetInstanceID());
    // Comparing the whole list pins one call and its mode; the source must see none.
    EXPECT_EQ(destination->postLoads, (std::vector<int32_t>{4}));
    EXPECT_TRUE(source->postLoads.empty());
    EXPECT_EQ(log.Text(), "");
    DeleteObjectInternal(source);
    DeleteObjectInternal(destination);
}

TEST(SerializedCopy, DifferentClassesOrPerInstanceLayoutsAreRefused)
{
    StoredThing* source = Make<StoredThing>();
    OtherThing* other = Make<OtherThing>();
    StoredThing* destination = Make<StoredThing>();
    source->m_Value = 5;
    other->m_Value = 9;
    {
        LogCapture log(LogCapture::kQuietConsole);
        CopySerialized(*source, *other);
        // A refusal is logged once and leaves the destination as it was: 9 stays 9 although the
        // source holds 5.
        EXPECT_EQ(log.Count("Source and Destination Types do not match"), 1);
        EXPECT_EQ(other->m_Value, 9);
    }
    source->perInstance = true;
    destination->perInstance = true;
    // Same class, but the destination now transfers m_Extra and the source does not, so the two
    // per-instance layouts differ.
    destination->extraField = true;
    {
        LogCapture log(LogCapture::kQuietConsole);
        CopySerialized(*source, *destination);
        EXPECT_EQ(log.Count("Source and Destination Types do not match"), 1);
        EXPECT_EQ(destination->m_Value, 0);
        EXPECT_TRUE(destination->postLoads.empty());
    }
    // Without the extra field the layouts agree again, and the copy works although both objects
    // are still marked per-instance.
    destination->extraField = false;
    CopySerialized(*source, *destination);
    EXPECT_EQ(destination->m_Value, 5);
    DeleteObjectInternal(source);
    DeleteObjectInternal(other);
    DeleteObjectInternal(destination);
}

TEST(SerializedCopy, VectorHalves)
{
    StoredThing* thing = Make<StoredThing>();
    thing->m_Value = 3;
    thing->m_Name = "abc";
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Stale contents of 100 bytes show that writing replaces the vector instead of appending to
    // it: 28 bytes must remain.
    buffer.resize_initialized(100, 0xEE);
    WriteObjectToVector(*thing, buffer, 0);
    EXPECT_EQ(buffer.size(), 4u + 4u + 3u + 1u + 8u + 8u); // value, string with padding, two references

    StoredThing* copy = Make<StoredThing>();
    ReadObjectFromVector(*copy, buffer, 0);
    EXPECT_EQ(copy->m_Name, "abc");

    dynamic_array<uint8_t> shorter(kMemTempAlloc);
    // Ten bytes end inside the string: four for the value, four for the length, then two of the
    // three characters of "abc". The read has to report the short data.
    shorter.assign(buffer.data(), buffer.data() + 10);
    LogCapture log(LogCapture::kQuietConsole);
    ReadObjectFromVector(*copy, shorter, 0);
    EXPECT_EQ(log.Count("Error while reading serialized data."), 1);
    DeleteObjectInternal(thing);
    DeleteObjectInternal(copy);
}

TEST(SerializedCopy, CollectsDependenciesOnceThroughCycles)
{
    StoredThing* a = Make<StoredThing>();
    StoredThing* b = Make<StoredThing>();
    StoredThing* loose = Make<StoredThing>();
    a->m_Other = PPtr<StoredThing>(b->GetInstanceID());
    // Closes the loop from a to b and back, so collection has to stop at an object it has already
    // visited. The starting object is part of the result.
    b->m_Other = PPtr<StoredThing>(a->GetInstanceID());
    a->m_Loose = PPtr<StoredThing>(loose->GetInstanceID()); // no dependency flag: not followed
    std::set<int32_t> ids;
    CollectReferencedInstanceIDs(*a, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID()}));

    std::vector<Object*> objects;
    // This object refers to nothing, which leaves just the starting object in the list.
    CollectReferencedObjects(*loose, objects);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], loose);
    DeleteObjectInternal(a);
    DeleteObjectInternal(b);
    DeleteObjectInternal(loose);
}

TEST(SerializedFileObjects, ReadObjectProducesAndFillsEngineObjects)
{
    for (bool builtin : {false, true})
    {
        SerializedFileWriter writer;
        StoredThing* source = Make<StoredThing>();
        source->m_Value = 41;
        source->m_Name = "stored";
        writer.AddObject(5, kStoredThingClassID, *source);
        writer.AddObject(6, 999, *source, kStoredThingClassID); // no class 999
        dynamic_array<uint8_t> bytes(kMemSerialization);
        writer.Write(bytes);
        // The source is gone before the file is opened, so the values checked below can come from
        // the bytes alone.
        DeleteObjectInternal(source);

        MemoryFile memory(bytes, builtin ? (uint32_t)SerializedFileOptions::kBuiltinResources : 0u);
        ASSERT_TRUE(memory.opened);
        Object* object = nullptr;
        TypeTree* stored = nullptr;
        // Starts as true, so the false expected later must have been written by the read.
        bool changed = true;
        memory.file.ReadObject(5, 2002, kCreateObjectDefault, true, &stored, &changed, object);
        ASSERT_NE(object, nullptr);
        StoredThing* thing = static_cast<StoredThing*>(object);
        EXPECT_EQ(thing->GetInstanceID(), 2002);
        EXPECT_EQ(thing->m_Value, 41);
        EXPECT_EQ(thing->m_Name, "stored");
        EXPECT_TRUE(thing->IsPersistent());
        EXPECT_NE(stored, nullptr);
        EXPECT_FALSE(changed);
        // The built-in option is what sets the hide flags; the same bytes opened without it give
        // 0.
        EXPECT_EQ(thing->GetHideFlags(), builtin ? 0xF : 0);
        EXPECT_TRUE(thing->postLoads.empty()); // the caller runs the post-load step
        // The read marked the object persistent; the mark is cleared before the object is deleted
        // by hand.
        thing->SetPersistent(false);
        DeleteObjectInternal(thing);

        LogCapture log(LogCapture::kQuietConsole);
        Object* none = nullptr;
        // The stored type tree and the changed flag are optional outputs, passed as null here.
        memory.file.ReadObject(6, 2004, kCreateObjectDefault, true, nullptr, nullptr, none);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(log.Count("Could not produce class with ID 999"), 1);
        // ID 7 was not added to the file, so no object comes back.
        memory.file.ReadObject(7, 2006, kCreateObjectDefault, true, nullptr, nullptr, none);
        EXPECT_EQ(none, nullptr);
        // Only classes the registry can produce are listed.
        std::vector<int32_t> ids;
        memory.file.GetAllFileIDs(ids);
        EXPECT_EQ(ids, (std::vector<int32_t>{5}));
    }
}

TEST(SerializedFileObjects, ChangedLayoutReadsThroughTheConvertingReader)
{
    SerializedFileWriter writer;
    StoredThing* source = Make<StoredThing>();
    source->m_Value = 23;
    source->m_Name = "older";
    source->m_Extra = 99;
    source->extraField = true; // stored layout has a field the current class does not
    writer.AddObject(5, kStoredThingClassID, *source);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    DeleteObjectInternal(source);

    MemoryFile memory(bytes, 0u);
    ASSERT_TRUE(memory.opened);
    Object* object = nullptr;
    TypeTree* stored = nullptr;
    // Starts as false, the opposite of the expected result, so the read must have set it.
    bool changed = false;
    memory.file.ReadObject(5, 2008, kCreateObjectDefault, true, &stored, &changed, object);
    ASSERT_NE(object, nullptr);
    StoredThing* thing = static_cast<StoredThing*>(object);
    EXPECT_TRUE(changed);
    EXPECT_EQ(thing->m_Value, 23);
    EXPECT_EQ(thing->m_Name, "older");
    // The stored 99 has no matching field in the current layout and is skipped, while the fields
    // around it are still matched.
    EXPECT_EQ(thing->m_Extra, 0);
    thing->SetPersistent(false);
    DeleteObjectInternal(thing);
}
