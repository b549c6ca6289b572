#pragma once
// Test-only classes (on free class IDs below the ID limit), an in-memory asset-file manager, and
// the environment that starts the object model for every test.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"

#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Support/TestGameObjects.h"

// A small hierarchy: TestBase <- TestDerivedA <- TestLeaf, TestBase <- TestDerivedB; TestAbstract
// is abstract; TestUnrelated derives straight from Object.
enum TestClassID : int32_t
{
    kTestBaseClassID = 7,
    kTestDerivedAClassID = 10,
    kTestDerivedBClassID = 14,
    kTestLeafClassID = 16,
    kTestAbstractClassID = 22,
    kTestUnrelatedClassID = 32,
    // Registered directly, its base only afterwards.
    kTestOrphanClassID = 24,
    kTestOrphanBaseClassID = 31,
    // Only used through callback registration.
    kTestCallbackClassID = 34,
};

class TestBase : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestBase, EditorExtension, kTestBaseClassID, false)
public:
    TestBase(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) { ++s_Constructed; }
    ~TestBase() override
    {
        ++s_Destroyed;
        s_LastDestroyedLabel = GetMemoryLabel();
        if (s_DestructorHook != nullptr)
            s_DestructorHook(this);
    }
    static int s_Constructed;
    static int s_Destroyed;
    static MemoryLabel s_LastDestroyedLabel;
    static void (*s_DestructorHook)(TestBase*);
};

class TestDerivedA : public TestBase
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestDerivedA, TestBase, kTestDerivedAClassID, false)
public:
    TestDerivedA(MemoryLabel label, ObjectCreationMode mode) : TestBase(label, mode) {}
    int32_t value = 0;
};

class TestDerivedB : public TestBase
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestDerivedB, TestBase, kTestDerivedBClassID, false)
public:
    TestDerivedB(MemoryLabel label, ObjectCreationMode mode) : TestBase(label, mode) {}
};

class TestLeaf : public TestDerivedA
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestLeaf, TestDerivedA, kTestLeafClassID, false)
public:
    TestLeaf(MemoryLabel label, ObjectCreationMode mode) : TestDerivedA(label, mode) {}
};

class TestAbstract : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestAbstract, EditorExtension, kTestAbstractClassID, true)
public:
    TestAbstract(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

class TestUnrelated : public Object
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestUnrelated, Object, kTestUnrelatedClassID, false)
public:
    TestUnrelated(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
};

// Persistent objects keyed by positive instance ID, produced on demand like a loaded file would.
class FakeAssetFileManager : public AssetFileManagerInterface
{
public:
    void Lock() override { ++lockCalls; }
    void Unlock() override {}
    Object* LoadObjectOnMainThread(int32_t instanceID) override;
    Object* ReadObject(int32_t instanceID) override;
    bool IsObjectStored(int32_t instanceID) override;
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) override;
    void RaisePersistentIDFloor() override
    {
        ++floorRaises;
        Object::AdvanceRuntimeInstanceIDCounter();
    }
    int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) override;
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override;

    // instance ID -> class ID of the object the "file" holds.
    std::map<int32_t, int32_t> stored;
    std::vector<int32_t> loadRequests;
    std::vector<int32_t> readRequests;
    std::vector<std::pair<int32_t, int32_t>> unpersistCalls;
    int lockCalls = 0;
    int floorRaises = 0;
};

// Installs a fake for the lifetime of a scope.
class ScopedAssetFileManager
{
public:
    ScopedAssetFileManager() { m_Previous = SetInstalledAssetFileManager(&manager); }
    ~ScopedAssetFileManager() { SetInstalledAssetFileManager(m_Previous); }
    FakeAssetFileManager manager;

private:
    AssetFileManagerInterface* m_Previous;
};

// What the environment saw of the run-time ID counter before any test ran.
struct FirstRuntimeIDs
{
    int32_t first[3];
    int32_t afterAdvance;
};
const FirstRuntimeIDs& GetFirstRuntimeIDs();

// Makes the class registry again from the registered class callbacks, as the environment made it:
// for tests that register classes of their own (there is no unregistering), so later tests see the
// test classes only.
void RebuildClassRegistry();
