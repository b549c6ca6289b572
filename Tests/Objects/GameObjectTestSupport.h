#pragma once
// Test components for the game-object, message, behaviour and manager tests; the environment
// starts the object model the way the engine does. Tests capture logs with Support/LogCapture.h.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"

enum GameObjectTestClassID : int32_t
{
    kTestComponentAClassID = 35,
    kTestComponentBClassID = 36,
    kTestMismatchComponentClassID = 37,
    kTestBehaviourClassID = 38,
    kTestScriptLikeClassID = 39,
    kTestLevelManagerClassID = 42,
};

// Records what it is told; handles "OnLayersChanged" and "OnDidAddComponent".
class TestComponentA : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestComponentA, Component, kTestComponentAClassID, false)
public:
    TestComponentA(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void PostLoad(int32_t mode) override
    {
        Component::PostLoad(mode);
        postLoadModes.push_back(mode);
        if (s_PostLoadLog != nullptr)
            s_PostLoadLog->push_back(GetInstanceID());
    }
    uint32_t CalculateSupportedMessages() override { return supportedMask; }
    void SupportedMessagesDidChange(uint32_t mask) override { maskChanges.push_back(mask); }
    void WillDestroyComponent() override { ++willDestroyCalls; }
    void Deactivate(int32_t mode) override
    {
        deactivateModes.push_back(mode);
        if (onDeactivate)
            onDeactivate();
    }

    std::vector<int32_t> postLoadModes;
    std::vector<int32_t> deactivateModes;
    std::vector<uint32_t> maskChanges;
    std::vector<std::string> received; // "<class>:<message>"
    std::vector<intptr_t> receivedData;
    std::function<void()> onMessage;
    std::function<void()> onDeactivate;
    uint32_t supportedMask = 0;
    int willDestroyCalls = 0;

    // Shared log of post-load calls (instance IDs), when set.
    static std::vector<int32_t>* s_PostLoadLog;
};

// Masks of "OnTransformChanged" received by the component.
inline std::vector<intptr_t> ChangeMasks(TestComponentA& component)
{
    std::vector<intptr_t> masks;
    for (size_t i = 0; i < component.received.size(); ++i)
    {
        if (component.received[i] == "TestComponentA:OnTransformChanged")
            masks.push_back(component.receivedData[i]);
    }
    return masks;
}

// Derives from A and overrides its "OnLayersChanged" handler.
class TestComponentB : public TestComponentA
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestComponentB, TestComponentA, kTestComponentBClassID, false)
public:
    TestComponentB(MemoryLabel label, ObjectCreationMode mode) : TestComponentA(label, mode) {}
};

// Registers "OnDidAddComponent" with a parameter class other than the message's.
class TestMismatchComponent : public TestComponentA
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestMismatchComponent, TestComponentA, kTestMismatchComponentClassID, false)
public:
    TestMismatchComponent(MemoryLabel label, ObjectCreationMode mode) : TestComponentA(label, mode) {}
};

// A behaviour that joins the Update list under its key and records its calls.
class TestBehaviour : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestBehaviour, Behaviour, kTestBehaviourClassID, false)
public:
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) { node.behaviour = this; }
    ~TestBehaviour() override { BehaviourUpdateList::RemoveBehaviour(node); }
    void AddToManager() override
    {
        ++addCalls;
        GetBehaviourManager()->AddBehaviour(node, key);
    }
    void RemoveFromManager() override
    {
        ++removeCalls;
        BehaviourUpdateList::RemoveBehaviour(node);
    }
    void Update() override
    {
        if (s_CallLog != nullptr)
            s_CallLog->push_back(name);
        if (onUpdate)
            onUpdate();
    }

    BehaviourListNode node;
    int32_t key = 0;
    std::string name;
    int addCalls = 0;
    int removeCalls = 0;
    std::function<void()> onUpdate;
    static std::vector<std::string>* s_CallLog;
};

// Only a general handler, like script behaviours.
class TestScriptLike : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestScriptLike, Component, kTestScriptLikeClassID, false)
public:
    TestScriptLike(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    std::vector<int32_t> received;
    std::vector<intptr_t> receivedData; // each message's data word
    bool wantsMessages = true;
    // Runs after a message is recorded (a test's reaction to it).
    std::function<void(int32_t messageID)> onMessage;
};

// A level manager that can be produced.
class TestLevelManager : public LevelGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestLevelManager, LevelGameManager, kTestLevelManagerClassID, false)
public:
    TestLevelManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    void PostLoad(int32_t mode) override { postLoadModes.push_back(mode); }
    std::vector<int32_t> postLoadModes;
};

// What the environment logged while the registry was built.
const std::vector<std::string>& GetStartupLog();

class AssetFileManager;
// The engine's asset file manager and a temporary folder for the files it reads; both go at the end
// of the test (objects loaded from the files must be gone first).
class ScopedDataFiles
{
public:
    ScopedDataFiles();
    ~ScopedDataFiles();
    ScopedDataFiles(const ScopedDataFiles&) = delete;
    ScopedDataFiles& operator=(const ScopedDataFiles&) = delete;
    std::string Path(const std::string& name) const { return m_Folder.Path(name); }

    AssetFileManager* manager;

private:
    TempFolder m_Folder;
};
// Deletes every object loaded from the data file at path (they must go before the files do).
void DeleteLoadedObjects(ScopedDataFiles& data, const std::string& path);
// The object of the file ID in the data file at path, loaded if it is not yet; null when it is no T.
Object* ReadBackObject(ScopedDataFiles& data, const std::string& path, int32_t fileID = 1);
template<class T>
T* ReadBack(ScopedDataFiles& data, const std::string& path, int32_t fileID = 1)
{
    return dynamic_cast<T*>(ReadBackObject(data, path, fileID));
}
