/*
 * Starts the object model with the test classes and answers its load requests from memory. Before
 * the first test the environment registers a class callback, initializes the classes and notes the
 * first run-time IDs; after the last test it cleans the classes up. The fake manager turns a
 * stored class ID into an object on request and logs what it was asked, so tests can count loads.
 */
#include "ObjectTestSupport.h"

// The object model's own start and shutdown of the registry (Object.cpp declares them the same way).
void CreateClassRegistry();
void DestroyClassRegistry();

int TestBase::s_Constructed = 0;
int TestBase::s_Destroyed = 0;
MemoryLabel TestBase::s_LastDestroyedLabel = kMemLabelNone;
void (*TestBase::s_DestructorHook)(TestBase*) = nullptr;

Object* FakeAssetFileManager::LoadObjectOnMainThread(int32_t instanceID)
{
    loadRequests.push_back(instanceID);
    auto it = stored.find(instanceID);
    if (it == stored.end())
        return nullptr;
    // The object takes the requested ID: stored[9000] = kTestDerivedAClassID yields a TestDerivedA
    // with ID 9000.
    Object* object = Object::Produce(it->second, instanceID, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->SetPersistent(true);
    return object;
}

Object* FakeAssetFileManager::ReadObject(int32_t instanceID)
{
    readRequests.push_back(instanceID);
    return nullptr;
}

bool FakeAssetFileManager::IsObjectStored(int32_t instanceID)
{
    return stored.count(instanceID) != 0;
}

void FakeAssetFileManager::MakeObjectUnpersistent(int32_t instanceID, int32_t mode)
{
    unpersistCalls.emplace_back(instanceID, mode);
    // Looks in memory only; a lookup that loads would bring the object in just to clear its flag.
    Object* object = Object::IDToPointerNoLoad(instanceID);
    if (object != nullptr)
        object->SetPersistent(false);
}

int32_t FakeAssetFileManager::LocalToInstanceID(int32_t fileID, int32_t pathID)
{
    // File 3, path 4 gives 3008. Path 0 is the null reference in whatever file.
    return pathID == 0 ? 0 : 1000 * fileID + 2 * pathID;
}

void FakeAssetFileManager::InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    // Inverse of LocalToInstanceID for path IDs 1 to 499: 3008 gives file 3, path 4. Path 500
    // would carry into the file part.
    fileID = instanceID / 1000;
    pathID = (instanceID % 1000) / 2;
}

namespace
{
FirstRuntimeIDs s_FirstIDs;

void RegisterTestClasses()
{
    Object::RegisterClass();
    EditorExtension::RegisterClass();
    // Leaf first: it drags its ancestors in.
    TestLeaf::RegisterClass();
    TestDerivedB::RegisterClass();
    TestAbstract::RegisterClass();
    TestUnrelated::RegisterClass();
    // Registered before its base, without asking for it.
    Object::RegisterClass(kTestOrphanClassID, kTestOrphanBaseClassID, "TestOrphan", 8, nullptr, false);
    Object::RegisterClass(kTestOrphanBaseClassID, ClassID_Object, "TestOrphanBase", 8, nullptr, false);
}

class ObjectEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The object model itself was started by the registered initializers.
        Object::RegisterClassCallbacks(kTestBaseClassID, RegisterTestClasses, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();

        // The first run-time IDs of the process, and the jump to the floor.
        Object* made[4];
        for (int i = 0; i < 3; ++i)
        {
            made[i] = Object::Produce(kTestBaseClassID, 0, kMemBaseObject, kCreateObjectDefault);
            s_FirstIDs.first[i] = made[i]->GetInstanceID();
        }
        // The three IDs above must be taken before this call, or they would lie beyond the jump.
        Object::AdvanceRuntimeInstanceIDCounter();
        made[3] = Object::Produce(kTestBaseClassID, 0, kMemBaseObject, kCreateObjectDefault);
        s_FirstIDs.afterAdvance = made[3]->GetInstanceID();
        for (Object* object : made)
            DeleteObjectInternal(object);
    }

    void TearDown() override
    {
        Object::CleanupAllClasses();
    }
};

// Initialized before main, so the environment is known when the tests start; googletest owns and
// deletes it.
testing::Environment* const s_ObjectEnvironment = testing::AddGlobalTestEnvironment(new ObjectEnvironment);
}

const FirstRuntimeIDs& GetFirstRuntimeIDs()
{
    return s_FirstIDs;
}

void RebuildClassRegistry()
{
    DestroyClassRegistry();
    CreateClassRegistry();
    Object::InitializeAllClasses();
}
