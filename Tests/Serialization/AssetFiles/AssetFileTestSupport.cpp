/*
 * Builds the files and the class registry the tests run on, and holds the logs and switches that
 * StoredThing's steps share. A global test environment registers the classes before the first
 * test; the fixture then empties the logs and installs a manager. WriteThingFile creates each
 * object in memory only long enough to serialize it, so it depends on that registration.
 */
#include "AssetFileTestSupport.h"

#include "Platform/Linux/SystemInfo.h"

void RegisterAwakeProbeClasses();

namespace AssetFileTest
{
std::atomic<int> g_ReadDelayMicroseconds{0};
ReadPause g_ReadPause;

void ReadPause::HoldIfArmed()
{
    // Testing and disarming are one atomic step, so of several reads at the same time only one is
    // held.
    if (!armed.exchange(false, std::memory_order_relaxed))
        return;
    begun.store(true, std::memory_order_relaxed);
    const double end = GetTimeSinceStartup() + timeoutSeconds;
    while (!released.load(std::memory_order_relaxed) && GetTimeSinceStartup() < end)
        Thread::Sleep(0.001);
}

AwakeLog& GetAwakeLog()
{
    static AwakeLog log;
    return log;
}

AwakeLog& GetLifecycleLog()
{
    static AwakeLog log;
    return log;
}

bool WriteThingFile(const std::string& path, const std::vector<ThingSpec>& things,
                    const std::vector<std::string>& externals, const SerializedFileWriterOptions& options)
{
    SerializedFileWriter writer(options);
    for (const std::string& external : externals)
    {
        FileIdentifier identifier;
        identifier.pathName = external;
        writer.AddExternal(identifier);
    }
    int32_t fakeID = 2000000;
    for (const ThingSpec& spec : things)
    {
        StoredThing* thing = static_cast<StoredThing*>(
            Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault));
        thing->m_Value = spec.value;
        if (spec.otherPathID != 0)
        {
            // The first reference gets 2000002. The number stands for no live object; the writer
            // replaces it with the mapped file ID and path ID, so the mapping must exist before
            // AddObject.
            fakeID += 2;
            writer.MapReference(fakeID, spec.otherFileID, spec.otherPathID);
            thing->m_Other = PPtr<StoredThing>(fakeID);
        }
        const bool added = writer.AddObject(spec.pathID, kStoredThingClassID, *thing);
        // Comes before the result is checked, so a failed add leaves no object behind.
        DeleteObjectInternal(thing);
        if (!added)
            return false;
    }
    return writer.WriteToFile(path);
}

ManagerFixture::ManagerFixture()
{
    GetAwakeLog().Take();
    GetLifecycleLog().Take();
    // The delay is global, so a value set by an earlier test would slow down this one.
    g_ReadDelayMicroseconds = 0;
    manager = static_cast<PlayerAssetFileManager*>(CreateAssetFileManager());
}

ManagerFixture::~ManagerFixture()
{
    // Every loaded test object goes before the manager.
    for (int32_t classID : {kStoredThingClassID, kLabelledThingClassID})
    {
        dynamic_array<Object*> objects;
        // Collects into a list first, so that nothing is destroyed during the search.
        Object::FindObjectsOfType(classID, &objects, false);
        for (Object* object : objects)
            DeleteObjectInternal(object);
    }
    CleanupAssetFileManager();
}

namespace
{
void RegisterTestClasses()
{
    Object::RegisterClass();
    EditorExtension::RegisterClass();
    StoredThing::RegisterClass();
    LabelledThing::RegisterClass();
}

class ClassEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Object::RegisterClassCallbacks(kStoredThingClassID, RegisterTestClasses, nullptr, nullptr, nullptr);
        Object::RegisterClassCallbacks(9, RegisterAwakeProbeClasses, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};
// Initialized before main runs the tests; GoogleTest owns the environment and deletes it.
testing::Environment* const s_ClassEnvironment = testing::AddGlobalTestEnvironment(new ClassEnvironment);
} // namespace
} // namespace AssetFileTest
