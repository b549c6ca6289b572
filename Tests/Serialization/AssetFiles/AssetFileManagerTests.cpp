// Streams, paths, references and stored objects of the asset file manager.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "AssetFileTestSupport.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Support/LogCapture.h"

using namespace AssetFileTest;

namespace
{
// Writes small serialized files into a temporary folder, opens them through the manager and checks
// what comes back: path and ID mappings, references, stream lifetime, failure reports, object
// tables and type conversion. Many tests turn a path plus path ID into an instance ID and let
// Object::IDToPointer load the object on demand. GetSerializedFile is called only between Lock and
// Unlock, while loading through IDToPointer happens outside that pair. The fixture base installs a
// manager for each test and destroys the loaded objects before it goes.
class AssetFileManagerTest : public ManagerFixture
{
protected:
    // a.assets: 5 -> (1, 3) in b.assets, 7 -> (0, 5); two externals: b.assets and the built-in resources.
    void WriteTwoFiles()
    {
        pathA = folder.Path("a.assets");
        pathB = folder.Path("b.assets");
        // An entry reads path ID, value, then the reference as file ID and path ID: {5, 1, 1, 3}
        // is object 5 with value 1, pointing at object 3 of the first external. File ID 0 means
        // the file itself, and externals count from 1 in list order.
        ASSERT_TRUE(WriteThingFile(pathA, {{5, 1, 1, 3}, {7, 2, 0, 5}}, {pathB, "library/kavra default resources"}));
        // A path ID of 0 in the last place makes WriteThingFile leave the reference null.
        ASSERT_TRUE(WriteThingFile(pathB, {{3, 30, 0, 0}}, {}));
    }
    std::string pathA;
    std::string pathB;
};

// A StoredThing as an older build wrote it: only m_Value, of another basic type.
template<class Stored>
struct OlderStoredThing
{
    Stored m_Value;
    // Must write the same fields in the same order as the overload below describes them, since the
    // stored layout is what explains these bytes to a reader.
    void TransferEntry(DirectWriter& transfer) { transfer.Transfer(m_Value, "m_Value"); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The layout goes out under the name StoredThing, so it stands for the current class while
        // differing in the type of m_Value and lacking m_Other and m_Loose.
        transfer.BeginTransfer("Base", "StoredThing", this, 0);
        transfer.Transfer(m_Value, "m_Value");
        transfer.EndTransfer();
    }
};

// Stores one object at path ID 1 under StoredThing's class ID, so loading creates a StoredThing
// from bytes that OlderStoredThing wrote. A failed AddObject skips the write and gives false.
template<class Stored>
bool WriteOlderThingFile(const std::string& path, Stored value)
{
    SerializedFileWriter writer;
    OlderStoredThing<Stored> thing{value};
    return writer.AddObject(1, kStoredThingClassID, thing) && writer.WriteToFile(path);
}
} // namespace

TEST_F(AssetFileManagerTest, PathsIgnoreCaseAndKeepFirstSpelling)
{
    const int32_t first = manager->InsertPathName("Assets/A.asset", true);
    EXPECT_EQ(manager->InsertPathName("assets/a.ASSET", true), first);
    EXPECT_EQ(manager->GetPathName(first), "Assets/A.asset");
    // With false an unknown path is only looked up: the result is -1 and no index is used up,
    // which is why the next line still gets first + 1.
    EXPECT_EQ(manager->InsertPathName("Assets/B.asset", false), -1);
    EXPECT_EQ(manager->InsertPathName("Assets/B.asset", true), first + 1);

    EXPECT_FALSE(manager->IsStreamLoaded("never/seen"));
    EXPECT_EQ(manager->InsertPathName("never/seen", false), -1);
    // Asking for an instance ID registers the path, although no such file was written; the look-up
    // in other case below then finds it.
    const int32_t id = manager->GetInstanceIDFromPathAndFileID("never/seen", 4);
    // IDs of stored objects are positive and even, whereas the counter for run-time objects goes
    // down into the negatives.
    EXPECT_GT(id, 0);
    EXPECT_EQ(id % 2, 0);
    EXPECT_NE(manager->InsertPathName("NEVER/SEEN", false), -1);
    EXPECT_EQ(manager->GetInstanceIDFromPathAndFileID("Never/Seen", 4), id);
}

TEST_F(AssetFileManagerTest, FirstRemapWinsAndAnEmptyRemapRemoves)
{
    manager->SetPathRemap("library/kavra default resources", "/data/first");
    // Differs from the first name only in case, so it meets the same entry and must not replace
    // its target.
    manager->SetPathRemap("Library/Kavra Default Resources", "/data/second");
    EXPECT_EQ(manager->RemapToAbsolutePath("LIBRARY/kavra default resources"), "/data/first");
    manager->SetPathRemap("library/KAVRA default resources", "");
    // The remap is gone by now, and an absolute path comes back unchanged.
    EXPECT_EQ(manager->RemapToAbsolutePath("/x/library/kavra default resources"), "/x/library/kavra default resources");
    // Only the removed target is ruled out; where the name leads without a remap depends on the
    // installation.
    EXPECT_NE(manager->RemapToAbsolutePath("library/kavra default resources"), "/data/first");
    EXPECT_TRUE(IsBuiltinResourceFile("Library/Kavra Default Resources"));
    // The whole name has to match: one more character at the end makes it an ordinary file.
    EXPECT_FALSE(IsBuiltinResourceFile("library/kavra default resources2"));
}

TEST_F(AssetFileManagerTest, ReferencesResolveAcrossTwoFiles)
{
    WriteTwoFiles();
    // Held for as long as the SerializedFile pointer and the stream indices are used directly.
    manager->Lock();
    SerializedFile* fileA = manager->GetSerializedFile(pathA);
    ASSERT_NE(fileA, nullptr);
    const int32_t streamA = manager->InsertPathName(pathA, false);
    const int32_t streamB = manager->InsertPathName(pathB, false);
    ASSERT_NE(streamB, -1); // externals become streams when the file opens
    Remapper& remapper = manager->GetRemapper();

    // A stream of -1 marks a reference that must give instance ID 0. Otherwise the pair must give
    // the ID that the remapper holds for (stream, target): {1, 3} seen from a.assets is object 3
    // of its first external, so it equals the ID of path ID 3 in streamB.
    struct Case { int32_t fileID, pathID; int32_t stream; int32_t target; };
    const Case cases[] = {
        {0, 5, streamA, 5}, // the file itself
        {1, 0, -1, 0},      // null
        {3, 5, -1, 0},      // not among two externals
        {1, 3, streamB, 3}, // first external
        {-1, 5, -1, 0},
    };
    for (const Case& c : cases)
    {
        const int32_t id = manager->ReferenceToInstanceIDInStream(streamA, c.fileID, c.pathID);
        if (c.stream == -1)
        {
            EXPECT_EQ(id, 0) << c.fileID << "," << c.pathID;
            continue;
        }
        EXPECT_EQ(id, remapper.GetOrCreateInstanceID(c.stream, c.target)) << c.fileID << "," << c.pathID;
    }
    // The built-in resources are the second external, hence file ID 2 below. This test writes no
    // such file: turning a reference into an ID takes the registered name only, not the object
    // behind it.
    const int32_t builtin = manager->InsertPathName("library/kavra default resources", false);
    EXPECT_NE(manager->ReferenceToInstanceIDInStream(streamA, 2, 9), 0);
    EXPECT_EQ(manager->ReferenceToInstanceIDInStream(streamA, 2, 9), remapper.GetOrCreateInstanceID(builtin, 9));
    manager->Unlock();

    // Dereferencing loads objects of both files on the main thread.
    const int32_t idA7 = manager->GetInstanceIDFromPathAndFileID(pathA, 7);
    StoredThing* a7 = dynamic_cast<StoredThing*>(Object::IDToPointer(idA7));
    ASSERT_NE(a7, nullptr);
    EXPECT_EQ(a7->m_Value, 2);
    EXPECT_TRUE(a7->IsPersistent());
    // Following m_Other loads the next object: 7 refers to (0, 5) in its own file and 5 to (1, 3)
    // in b.assets, so the values run 2, 1, 30.
    StoredThing* a5 = a7->m_Other;
    ASSERT_NE(a5, nullptr);
    EXPECT_EQ(a5->m_Value, 1);
    StoredThing* b3 = a5->m_Other;
    ASSERT_NE(b3, nullptr);
    EXPECT_EQ(b3->m_Value, 30);
    EXPECT_EQ(b3->GetInstanceID(), manager->GetInstanceIDFromPathAndFileID(pathB, 3));
    // One post-load entry for each of the objects 7, 5 and 3. The temporary objects that
    // WriteThingFile makes and destroys add none.
    EXPECT_EQ(GetAwakeLog().Take().size(), 3u);
}

TEST_F(AssetFileManagerTest, UnloadAndReopenKeepsInstanceIDs)
{
    WriteTwoFiles();
    const int32_t idA5 = manager->GetInstanceIDFromPathAndFileID(pathA, 5);
    StoredThing* a5 = dynamic_cast<StoredThing*>(Object::IDToPointer(idA5));
    ASSERT_NE(a5, nullptr);
    // Taken now, because a5 is destroyed before the comparison.
    const int32_t idB3 = a5->m_Other.GetInstanceID();
    EXPECT_TRUE(manager->IsStreamLoaded(pathA));

    // Closes the file but keeps the mapping, so idA5 still leads back to this path and path ID.
    manager->UnloadStream(pathA);
    EXPECT_FALSE(manager->IsStreamLoaded(pathA));
    UnloadObjectInternal(a5); // only unloaded from memory: the file still holds it

    // Nothing reopens the stream by hand: the load on demand does it.
    StoredThing* again = dynamic_cast<StoredThing*>(Object::IDToPointer(idA5));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(manager->IsStreamLoaded(pathA));
    EXPECT_EQ(again->GetInstanceID(), idA5);
    EXPECT_EQ(again->m_Other.GetInstanceID(), idB3);

    // Forgetting the mapping gives new IDs.
    EXPECT_TRUE(manager->ClearInstanceIDMapping(pathB));
    // Path and path ID are the same as before, yet the pair has to get an ID other than the
    // forgotten one.
    EXPECT_NE(manager->GetInstanceIDFromPathAndFileID(pathB, 3), idB3);
    // A path the manager does not know has no mapping to clear, which is reported as false.
    EXPECT_FALSE(manager->ClearInstanceIDMapping(folder.Path("unknown")));
}

TEST_F(AssetFileManagerTest, ResourceImagesBelongToTheirStream)
{
    WriteTwoFiles();
    {
        // The inner scope closes the stream, so the image is complete on disk before a.assets is
        // opened and its images are looked for.
        std::ofstream image(pathA + ".resS", std::ios::binary);
        image << "streamed bytes";
    }
    manager->Lock();
    SerializedFile* fileA = manager->GetSerializedFile(pathA);
    ASSERT_NE(fileA, nullptr);
    // Kept as a reference, not a copy, so that the checks below see the group as it is at that
    // moment, even after the unload.
    const ResourceImageGroup& images = manager->GetStream(manager->InsertPathName(pathA, false)).resourceImages;
    // Slot 2 is the one for the .resS image, the only image file this test puts beside a.assets.
    EXPECT_EQ(images.images[0], nullptr);
    EXPECT_EQ(images.images[1], nullptr);
    ASSERT_NE(images.images[2], nullptr);
    EXPECT_EQ(images.images[2]->GetData(), nullptr); // streamed: path only
    EXPECT_EQ(images.images[2]->GetPath(), pathA + ".resS");
    // Opening again returns the same file and images; nothing is read twice.
    ResourceImage* first = images.images[2];
    EXPECT_EQ(manager->GetSerializedFile(pathA), fileA);
    EXPECT_EQ(images.images[2], first);
    SerializedFile* fileB = manager->GetSerializedFile(pathB);
    ASSERT_NE(fileB, nullptr);
    // b.assets has no .resS file of its own, and the image of a.assets must not turn up in its
    // group although both streams are open.
    EXPECT_EQ(manager->GetStream(manager->InsertPathName(pathB, false)).resourceImages.images[2], nullptr);
    manager->Unlock();
    manager->UnloadStream(pathA); // frees the images (the sanitizer build checks the leak)
    // The stream entry outlives the unload, so the reference is still valid, and the slot is reset
    // to null instead of keeping the freed pointer.
    EXPECT_EQ(images.images[2], nullptr);
}

TEST_F(AssetFileManagerTest, LoadingOverAnOpenStreamReplacesTheOldFile)
{
    WriteTwoFiles();
    const std::string other = folder.Path("other.assets");
    ASSERT_TRUE(WriteThingFile(other, {{9, 90, 0, 0}}, {}));
    // "bundle/level" is the name the stream is known by; the second argument is where its bytes
    // are.
    ASSERT_TRUE(manager->LoadExternalStream("bundle/level", pathB));
    EXPECT_TRUE(manager->IsExplicitlyLoadedStream("bundle/level"));
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Loading over an open name succeeds and swaps the file, but leaves a message. The text is
        // matched exactly as the manager spells it.
        EXPECT_TRUE(manager->LoadExternalStream("bundle/level", other));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }
    // Returns false here and leaves the stream as it was: below, object 9 of other.assets is
    // available and object 3 of b.assets is not.
    EXPECT_FALSE(manager->LoadExternalStreamAt("bundle/level", pathB, SerializedFileOptions::kSerializedFileRead, 0));
    manager->Lock();
    SerializedFile* file = manager->GetSerializedFile("bundle/level");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsAvailable(9));
    EXPECT_FALSE(file->IsAvailable(3));
    manager->Unlock();

    // Unused streams close; explicit ones stay.
    manager->Lock();
    // Opened on demand and not through LoadExternalStream, so this stream is not explicit and may
    // be closed as unused.
    ASSERT_NE(manager->GetSerializedFile(pathA), nullptr);
    manager->Unlock();
    {
        LogCapture log(LogCapture::kQuietConsole);
        manager->UnloadUnusedStreams();
        // A console line, not a log entry.
        EXPECT_TRUE(log.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized "
                                 "files: 0)"));
    }
    EXPECT_TRUE(manager->IsStreamLoaded("bundle/level"));
    EXPECT_FALSE(manager->IsStreamLoaded(pathA));
    // Asking for a stream by name closes an explicit one too and drops its explicit mark.
    manager->UnloadStream("bundle/level");
    EXPECT_FALSE(manager->IsExplicitlyLoadedStream("bundle/level"));
    EXPECT_FALSE(manager->IsStreamLoaded("bundle/level"));
}

TEST_F(AssetFileManagerTest, AvailabilityClassesAndUnpersisting)
{
    WriteTwoFiles();
    const int32_t idB3 = manager->GetInstanceIDFromPathAndFileID(pathB, 3);
    EXPECT_TRUE(manager->IsObjectAvailable(idB3));
    EXPECT_TRUE(IsObjectAvailable(idB3));
    // Path ID 4 gets an instance ID like any other, since making one does not look into the file;
    // only the availability check tells that the object does not exist.
    EXPECT_FALSE(manager->IsObjectAvailable(manager->GetInstanceIDFromPathAndFileID(pathB, 4)));
    EXPECT_EQ(manager->GetClassIDAtPath(pathB, 3), kStoredThingClassID);
    // A class ID of -1 stands for a missing object as well as, on the next line, a missing file.
    EXPECT_EQ(manager->GetClassIDAtPath(pathB, 4), -1);
    EXPECT_EQ(manager->GetClassIDAtPath(folder.Path("missing"), 3), -1);

    StoredThing* b3 = dynamic_cast<StoredThing*>(Object::IDToPointer(idB3));
    ASSERT_NE(b3, nullptr);
    std::set<int32_t> loaded;
    manager->GetLoadedInstanceIDsAtPath(pathB, loaded);
    // b.assets holds a single object and it was loaded just above, so the set has exactly this ID.
    EXPECT_EQ(loaded, std::set<int32_t>{idB3});

    // Destroying a persistent object removes it from its file and from the remapper.
    DeleteObjectInternal(b3);
    EXPECT_FALSE(manager->IsInstanceIDPersistent(idB3));
    // Asks by path and path ID again, because idB3 no longer maps to anything: the file's own
    // table must have lost the object, not only the remapper.
    EXPECT_FALSE(manager->IsObjectAvailable(manager->GetInstanceIDFromPathAndFileID(pathB, 3)));

    // A run-time object is left alone.
    StoredThing* runtime =
        static_cast<StoredThing*>(Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Produced in memory and stored in no file, so there is nothing to remove. The object stays
    // alive until the fixture's destructor, which destroys the StoredThings it finds.
    manager->MakeObjectUnpersistent(runtime->GetInstanceID(), 1);
    EXPECT_FALSE(runtime->IsPersistent());
    LogCapture log(LogCapture::kQuietConsole);
    // Without a place on disk there is nothing to read from: the call fails with a message.
    EXPECT_FALSE(manager->ReloadFromDisk(runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
}

// A file that objects reference but that cannot be read is reported once, with its path and why,
// however many of its objects are asked for; once it is written again it opens.
TEST_F(AssetFileManagerTest, AnUnreadableFileIsReportedOnceWithWhyAndOpensOnceWrittenAgain)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*damage)(const std::string& path);
        const char* reason;
    };
    // The cases fail at successive stages: no file at all, 12 bytes where the header needs 20, and
    // a file of full length whose zero bytes give a metadata size of 0.
    const Case cases[] = {
        {"removed", [](const std::string& path) { std::remove(path.c_str()); }, "the file does not exist"},
        {"truncated", [](const std::string& path) { std::filesystem::resize_file(path, 12); },
         "fewer than the 20 of a header"},
        {"zeroed",
         [](const std::string& path) {
             // Measured before the ofstream truncates the file, so the same number of zero bytes
             // is written back.
             const uintmax_t size = std::filesystem::file_size(path);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string((size_t)size, '\0');
         },
         "the metadata size is 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Names of its own for each case, so that a failure noted for one path cannot hide or add
        // a report in the next.
        const std::string pathA = folder.Path(std::string("a-") + c.name + ".assets");
        const std::string pathB = folder.Path(std::string("b-") + c.name + ".assets");
        ASSERT_TRUE(WriteThingFile(pathA, {{5, 1, 1, 3}, {6, 2, 1, 4}}, {pathB}));
        ASSERT_TRUE(WriteThingFile(pathB, {{3, 30, 0, 0}, {4, 40, 0, 0}}, {}));
        // Comes before anything is opened, so the first attempt to open this file is already the
        // failing one.
        c.damage(pathB);
        LogCapture log(LogCapture::kQuietConsole);
        StoredThing* a5 =
            dynamic_cast<StoredThing*>(Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(pathA, 5)));
        StoredThing* a6 =
            dynamic_cast<StoredThing*>(Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(pathA, 6)));
        ASSERT_NE(a5, nullptr);
        ASSERT_NE(a6, nullptr);
        // The three conversions ask for object 3, object 4 and object 3 again; all give null, and
        // together they may cause a single report.
        EXPECT_EQ((StoredThing*)a5->m_Other, nullptr);
        EXPECT_EQ((StoredThing*)a6->m_Other, nullptr);
        EXPECT_EQ((StoredThing*)a5->m_Other, nullptr);
        // The first count shows that no other file was reported, the second that the one report
        // names pathB.
        EXPECT_EQ(log.Count("could not be read"), 1) << log.Text();
        EXPECT_EQ(log.Count("The serialized file '" + pathB + "' could not be read: "), 1) << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
        EXPECT_NE(manager->GetOpenFailure(pathB).find(c.reason), std::string::npos) << manager->GetOpenFailure(pathB);

        // Object 4 now holds 41 instead of 40, so the value shows that the new file was read.
        ASSERT_TRUE(WriteThingFile(pathB, {{3, 30, 0, 0}, {4, 41, 0, 0}}, {}));
        // The reference that gave null before now resolves: a failed open is not final, and a6
        // itself need not be loaded again.
        StoredThing* b4 = a6->m_Other;
        ASSERT_NE(b4, nullptr);
        EXPECT_EQ(b4->m_Value, 41);
        // A successful open clears the recorded reason, and the count below stays at 1 as it
        // reports nothing itself.
        EXPECT_EQ(manager->GetOpenFailure(pathB), "");
        EXPECT_EQ(log.Count("could not be read"), 1) << log.Text();
    }
}

// Destroying an object whose file has gone since it was read only drops it from the file's table:
// nothing needs the file, so nothing is reported.
TEST_F(AssetFileManagerTest, DestroyingAnObjectWhoseFileIsGoneReportsNothing)
{
    const std::string path = folder.Path("gone.assets");
    ASSERT_TRUE(WriteThingFile(path, {{3, 30, 0, 0}}, {}));
    const int32_t id = manager->GetInstanceIDFromPathAndFileID(path, 3);
    StoredThing* thing = dynamic_cast<StoredThing*>(Object::IDToPointer(id));
    ASSERT_NE(thing, nullptr);
    // With the stream closed and the file removed, only the object in memory is left, so any
    // attempt to open the file again would fail and show up in the log.
    manager->UnloadStream(path);
    std::remove(path.c_str());
    LogCapture log(LogCapture::kQuietConsole);
    DeleteObjectInternal(thing);
    // The variant without loading keeps the check itself from asking for the removed file.
    EXPECT_EQ(Object::IDToPointerNoLoad(id), nullptr);
    EXPECT_EQ(log.Count("could not be read"), 0) << log.Text();
    // An empty string means that no failed open is on record.
    EXPECT_EQ(manager->GetOpenFailure(path), "");
}

TEST_F(AssetFileManagerTest, RaisePersistentIDFloor)
{
    manager->GetInstanceIDFromPathAndFileID("x", 1);
    manager->RaisePersistentIDFloor();
    // The floor lies at 10000 and IDs go up in steps of 2, so the next one is 10002. The run-time
    // counter moves the other way, to -10000 or below.
    EXPECT_EQ(manager->GetInstanceIDFromPathAndFileID("x", 2), 10002);
    EXPECT_LE(Object::GetRuntimeInstanceIDCounter(), -10000);
}

TEST_F(AssetFileManagerTest, ReloadFromDiskReadsAgainInPlace)
{
    WriteTwoFiles();
    const int32_t idB3 = manager->GetInstanceIDFromPathAndFileID(pathB, 3);
    StoredThing* b3 = dynamic_cast<StoredThing*>(Object::IDToPointer(idB3));
    ASSERT_NE(b3, nullptr);
    // Changes the object in memory only; the file keeps 30.
    b3->m_Value = -5;
    // Drops the entry of the first load, so that the log compared below holds the reload alone.
    GetAwakeLog().Take();
    // The object is refilled where it stands, so b3 and its instance ID stay valid.
    EXPECT_TRUE(manager->ReloadFromDisk(b3));
    EXPECT_EQ(b3->m_Value, 30);
    EXPECT_EQ(GetAwakeLog().Take(), (std::vector<std::pair<int32_t, int32_t>>{{idB3, 1}}));
}

TEST_F(AssetFileManagerTest, ObjectTableOutOfOrderOpensWithEveryObject)
{
    // File order 9, 2, 5, 2, -4: sorted on load; of the repeated path ID 2 the first entry counts.
    const std::string path = folder.Path("unsorted.assets");
    SerializedFileWriterOptions options;
    // Keeps the entries in the order listed, which a sorting writer would put right before the
    // reader sees them.
    options.sortObjects = false;
    ASSERT_TRUE(WriteThingFile(path, {{9, 90, 0, 2}, {2, 20, 0, 0}, {5, 50, 0, -4}, {2, 21, 0, 0}, {-4, -40, 0, 0}}, {},
                               options));
    std::map<int32_t, StoredThing*> loaded;
    std::string text;
    {
        // Covers the first load, which opens the file and reports on its table; the text is copied
        // out before the capture ends.
        LogCapture log;
        for (int32_t pathID : {9, 2, 5, -4})
            loaded[pathID] = dynamic_cast<StoredThing*>(Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, pathID)));
        text = log.Text();
    }
    // otherValue is the value of the referenced object, or 0 for none. Object 9 refers to 2, whose
    // first entry holds 20; 21 would mean that the second entry was taken.
    struct Case { int32_t pathID, value, otherValue; };
    for (const Case& c : {Case{9, 90, 20}, Case{2, 20, 0}, Case{5, 50, -40}, Case{-4, -40, 0}})
    {
        StoredThing* thing = loaded[c.pathID];
        ASSERT_NE(thing, nullptr) << c.pathID;
        EXPECT_EQ(thing->m_Value, c.value) << c.pathID;
        // References inside the file find their targets too.
        StoredThing* other = thing->m_Other;
        EXPECT_EQ(other != nullptr ? other->m_Value : 0, c.otherValue) << c.pathID;
    }

    manager->Lock();
    SerializedFile* file = manager->GetSerializedFile(path);
    std::vector<int32_t> fileIDs;
    // A null file leaves fileIDs empty, so the comparison after Unlock fails.
    if (file != nullptr)
    {
        for (const ObjectInfo& info : file->GetObjects())
            fileIDs.push_back(info.fileID);
    }
    manager->Unlock();
    // Five entries were written and four remain, sorted as signed numbers, so -4 comes first.
    EXPECT_EQ(fileIDs, (std::vector<int32_t>{-4, 2, 5, 9}));

    // Entries count from 0: entry 0 has path ID 9 and entry 1 has 2, the first that is lower than
    // the one before it.
    EXPECT_NE(text.find("The object table of '" + path + "' is not sorted by path ID: entry 1 has path ID 2 after 9."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The object table of '" + path + "' holds path ID 2 more than once; the first entry is kept."),
              std::string::npos)
        << text;
    // Both conditions are put right on load, so the file must not be called corrupted.
    EXPECT_EQ(text.find("corrupted"), std::string::npos) << text;
}

TEST_F(AssetFileManagerTest, EveryWrittenFormatVersionReadsBackAlignedFields)
{
    // Labels of every length modulo 4, behind a byte that is padded to 4.
    const char* labels[] = {"", "a", "ab", "abc", "abcd", "abcdefg"};
    struct Case { uint32_t version; bool bigEndian; };
    const Case cases[] = {{3, false}, {3, true}, {2, false}, {4, true}, {9, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.bigEndian ? " big" : " little"));
        // Version 3 occurs with both byte orders, so the name carries the order as well and no
        // case writes over the file of another.
        const std::string path = folder.Path("labels-v" + std::to_string(c.version) + (c.bigEndian ? "b" : "l"));
        SerializedFileWriterOptions options;
        options.formatVersion = c.version;
        options.bigEndian = c.bigEndian;
        SerializedFileWriter writer(options);
        for (int32_t i = 0; i < (int32_t)std::size(labels); ++i)
        {
            LabelledThing* thing = static_cast<LabelledThing*>(
                Object::Produce(kLabelledThingClassID, 0, kMemBaseObject, kCreateObjectDefault));
            // Flags run from 0xA0 to 0xA5 and values from -1000 to -6000, so an object or field
            // read from the wrong place does not match by chance.
            thing->m_Flag = (uint8_t)(0xA0 + i);
            thing->m_Label = labels[i];
            thing->m_Value = -1000 * (i + 1);
            // Path IDs start at 1, because 0 marks a null reference.
            EXPECT_TRUE(writer.AddObject(i + 1, kLabelledThingClassID, *thing));
            // Destroyed before WriteToFile runs, so AddObject must already have taken the
            // contents.
            DeleteObjectInternal(thing);
        }
        ASSERT_TRUE(writer.WriteToFile(path));

        for (int32_t i = 0; i < (int32_t)std::size(labels); ++i)
        {
            LabelledThing* thing = dynamic_cast<LabelledThing*>(
                Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, i + 1)));
            ASSERT_NE(thing, nullptr) << i;
            EXPECT_EQ(thing->m_Flag, 0xA0 + i) << i;
            EXPECT_EQ(thing->m_Label, labels[i]) << i;
            // Sits behind the padded label: after "ab" two bytes are skipped, after "abcd" none. A
            // wrong skip would shift this value.
            EXPECT_EQ(thing->m_Value, -1000 * (i + 1)) << i;
        }
    }
}

TEST_F(AssetFileManagerTest, OlderBasicTypesAreConvertedOnLoad)
{
    // Written by the tool with other basic types, read into the class's "int".
    struct Case
    {
        const char* name;
        bool written;
        int32_t expected;
    };
    // The files are written while this table is being built, and each result waits in "written"
    // for its ASSERT. 200 and 65000 have the top bit of their type set: extending the sign would
    // give -56 and -536, whereas -7 needs its sign kept.
    const Case cases[] = {
        {"sint16.assets", WriteOlderThingFile<int16_t>(folder.Path("sint16.assets"), 33), 33},
        {"negative.assets", WriteOlderThingFile<int16_t>(folder.Path("negative.assets"), -7), -7},
        {"uint8.assets", WriteOlderThingFile<uint8_t>(folder.Path("uint8.assets"), 200), 200},
        {"uint16.assets", WriteOlderThingFile<uint16_t>(folder.Path("uint16.assets"), 65000), 65000},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.written) << c.name;
        const int32_t id = manager->GetInstanceIDFromPathAndFileID(folder.Path(c.name), 1);
        StoredThing* thing = dynamic_cast<StoredThing*>(Object::IDToPointer(id));
        ASSERT_NE(thing, nullptr) << c.name;
        EXPECT_EQ(thing->m_Value, c.expected) << c.name;
        EXPECT_EQ(thing->m_Other.GetInstanceID(), 0) << c.name; // not stored: keeps its value
    }
}

TEST_F(AssetFileManagerTest, EveryManagerFindsTheConversionTablesFilled)
{
    EXPECT_EQ(GetRegisteredConverterCount(), 75u);
    // Goes through a full second start: the count must be 75 again, neither 0 from a clean-up
    // without refilling nor 150 from registering twice.
    CleanupAssetFileManager();
    // The fixture's pointer has to follow, since the old manager is gone; the fixture's destructor
    // then cleans up this one.
    manager = static_cast<PlayerAssetFileManager*>(CreateAssetFileManager());
    EXPECT_EQ(GetRegisteredConverterCount(), 75u);
    EXPECT_TRUE(IsTypeNameEquivalent("vector_set", "set"));
}
