/*
 * Registers the test components with the object model, wires up their message handlers and starts
 * the engine for the test run. A global test environment, created during static initialization,
 * hooks two callbacks in for the test classes and then runs the start-up steps. The handlers write
 * into vectors on the receiving component, which is where tests read what arrived. Log text from
 * start-up is copied into one shared vector. The helpers at the end tie objects loaded from data
 * files to the life of the file manager.
 */
#include "GameObjectTestSupport.h"

#include <algorithm>
#include <set>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Support/LogCapture.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/ObjectModelShutdown.h"

// Null switches logging off. A test points this at its own local vector and must set it back to
// null before that vector goes out of scope.
std::vector<int32_t>* TestComponentA::s_PostLoadLog = nullptr;
std::vector<std::string>* TestBehaviour::s_CallLog = nullptr;

// A second declaration of a built-in message with another parameter class: reported at start-up.
MessageDescriptor kConflictingJointBreak("OnJointBreak", nullptr, ParamInt, kMessageAlsoToScripts);
// The same declaration again: no report.
MessageDescriptor kRepeatedLayersChanged("OnLayersChanged", nullptr, ParamNone, 0);

namespace
{

std::string Describe(Object* receiver, int32_t messageID)
{
    return std::string(receiver->GetClassName()) + ":" + GetMessageHandler().GetMessageName(messageID);
}

// The cast is unchecked, so register this only for TestComponentA and classes derived from it. The
// name and the data word are pushed together, which lets ChangeMasks pair them by index.
void RecordMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    TestComponentA* component = static_cast<TestComponentA*>(receiver);
    component->received.push_back(Describe(receiver, messageID));
    component->receivedData.push_back(data.data);
    // Stays last: a test may destroy the receiver inside this callback, so component must not be
    // touched afterwards.
    if (component->onMessage)
        component->onMessage();
}

// Stores the name only, no data word, and marks it "B-handler:" so a test can tell which handler
// ran.
void RecordMessageFromB(Object* receiver, int32_t messageID, MessageData& data)
{
    TestComponentA* component = static_cast<TestComponentA*>(receiver);
    component->received.push_back("B-handler:" + std::string(GetMessageHandler().GetMessageName(messageID)));
    if (component->onMessage)
        component->onMessage();
}

void GeneralHandler(Object* receiver, int32_t messageID, MessageData& data)
{
    TestScriptLike* component = static_cast<TestScriptLike*>(receiver);
    component->received.push_back(messageID);
    component->receivedData.push_back(data.data);
    if (component->onMessage)
        component->onMessage(messageID);
}

// The answer comes from the single receiver, so a test can switch one instance off while the class
// stays registered.
bool GeneralCheck(Object* receiver, int32_t, MessageData&)
{
    return static_cast<TestScriptLike*>(receiver)->wantsMessages;
}

void RegisterTestComponentClasses()
{
    TestComponentB::RegisterClass();
    TestMismatchComponent::RegisterClass();
    TestBehaviour::RegisterClass();
    TestScriptLike::RegisterClass();
    TestLevelManager::RegisterClass();
}

void InitializeTestComponentClasses()
{
    GameObject::RegisterMessageHandler(kTestComponentAClassID, kOnLayersChanged, RecordMessage, 0);
    GameObject::RegisterMessageHandler(kTestComponentAClassID, kOnDidAddComponent, RecordMessage, ClassID_Component);
    GameObject::RegisterMessageHandler(kTestComponentAClassID, kOnTransformChanged, RecordMessage, ParamInt);
    GameObject::RegisterMessageHandler(kTestComponentAClassID, kOnDidModifyMotion, RecordMessage, 0);
    GameObject::RegisterMessageHandler(kTestComponentBClassID, kOnLayersChanged, RecordMessageFromB, 0);
    // The same message is registered with ClassID_Component above; ClassID_GameObject here is the
    // deliberate mismatch.
    GameObject::RegisterMessageHandler(kTestMismatchComponentClassID, kOnDidAddComponent, RecordMessage,
                                       ClassID_GameObject);
    GameObject::RegisterGeneralMessageHandler(kTestScriptLikeClassID, GeneralHandler, GeneralCheck);
}

std::vector<std::string> s_StartupLog;

class GameObjectEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The engine's start-up order, without graphics, then the post-graphics steps.
        Object::RegisterClassCallbacks(kTestComponentAClassID, RegisterTestComponentClasses,
                                       InitializeTestComponentClasses, nullptr, nullptr);
        // Capturing starts before the first start-up step and the texts are copied out before the
        // capture ends.
        LogCapture startup;
        InitializeObjectModel();
        FinishObjectModelInitialization();
        s_StartupLog = startup.Texts();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

// GoogleTest owns the environment and deletes it. SetUp runs before the first test, TearDown after
// the last.
testing::Environment* const s_GameObjectEnvironment = testing::AddGlobalTestEnvironment(new GameObjectEnvironment);
}

const std::vector<std::string>& GetStartupLog()
{
    return s_StartupLog;
}

ScopedDataFiles::ScopedDataFiles() : manager(CreateAssetFileManager())
{
}

// The body runs before the members are destroyed, so the manager is gone before m_Folder is.
ScopedDataFiles::~ScopedDataFiles()
{
    CleanupAssetFileManager();
}

void DeleteLoadedObjects(ScopedDataFiles& data, const std::string& path)
{
    std::set<int32_t> loaded;
    data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
    // Deleting one object can take others with it. The look-up without loading gives null for
    // those instead of reading them back from the file.
    for (int32_t id : loaded)
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
}

Object* ReadBackObject(ScopedDataFiles& data, const std::string& path, int32_t fileID)
{
    return Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, fileID));
}
