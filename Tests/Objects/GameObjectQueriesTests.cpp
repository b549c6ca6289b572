#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Rendering/Camera.h"

namespace
{
// Managed strings are std::u16string objects; an exception raised into the script is a C++ throw.
struct ScriptException
{
    std::string message;
};

class FakeScriptingCallHost : public ScriptingCallHost
{
public:
    FakeScriptingCallHost() { m_Previous = SetScriptingCallHost(this); }
    ~FakeScriptingCallHost() override { SetScriptingCallHost(m_Previous); }

    static ScriptingStringPtr Wrap(std::u16string& text) { return reinterpret_cast<ScriptingStringPtr>(&text); }

    int32_t GetStringLength(ScriptingStringPtr string) override { return (int32_t)Text(string).size(); }
    const uint16_t* GetStringChars(ScriptingStringPtr string) override
    {
        return reinterpret_cast<const uint16_t*>(Text(string).data());
    }
    char* StringToUTF8(ScriptingStringPtr string) override
    {
        ++utf8Conversions;
        std::string out;
        const std::u16string& s = Text(string);
        for (size_t i = 0; i < s.size(); ++i)
        {
            uint32_t c = s[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
                c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            if (c < 0x80)
                out += (char)c;
            else if (c < 0x800)
                out += {(char)(0xC0 | (c >> 6)), (char)(0x80 | (c & 0x3F))};
            else if (c < 0x10000)
                out += {(char)(0xE0 | (c >> 12)), (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
            else
                out += {(char)(0xF0 | (c >> 18)), (char)(0x80 | ((c >> 12) & 0x3F)),
                        (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
        }
        char* copy = new char[out.size() + 1];
        memcpy(copy, out.c_str(), out.size() + 1);
        ++liveCopies;
        return copy;
    }
    void FreeUTF8(char* text) override
    {
        --liveCopies;
        delete[] text;
    }
    [[noreturn]] void RaiseException(const char* message) override { throw ScriptException{message}; }

    int utf8Conversions = 0;
    int liveCopies = 0;

private:
    static const std::u16string& Text(ScriptingStringPtr string) { return *reinterpret_cast<std::u16string*>(string); }
    ScriptingCallHost* m_Previous;
};

template<class T>
T* Attach(GameObject& gameObject)
{
    T* component = NewObject<T>();
    gameObject.AttachComponent(*component);
    return component;
}

// A game object as a level file gives it: a positive instance ID, not owned by the file any more.
GameObject* NewLoadedGameObject(int32_t instanceID, const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID_GameObject, instanceID, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AttachComponent(*NewTransform());
    gameObject->PostLoad(0);
    gameObject->Activate();
    return gameObject;
}

std::vector<std::string> Names(const dynamic_array<GameObject*>& gameObjects)
{
    std::vector<std::string> names;
    for (GameObject* gameObject : gameObjects)
        names.push_back(gameObject->GetName());
    return names;
}
}

TEST(GameObjectQueries, FindWithTagSearchesOnlyActiveTaggedObjectsInListOrder)
{
    GameObject* untagged = NewGameObject("Untagged");
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    GameObject* inactive = NewGameObject("Inactive", false);
    GameObject* other = NewGameObject("Other");
    first->SetTag(3);
    second->SetTag(3);
    inactive->SetTag(3);
    other->SetTag(4);

    // Relinking puts a game object in front: the last one tagged is found first.
    EXPECT_EQ(second, FindGameObjectWithTag(3));
    dynamic_array<GameObject*> found;
    FindGameObjectsWithTag(3, found);
    EXPECT_EQ((std::vector<std::string>{"Second", "First"}), Names(found));
    EXPECT_EQ(other, FindGameObjectWithTag(4));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(7));
    // Tag 0 is never found, though active untagged game objects exist.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    found.clear();
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());

    second->Deactivate(0);
    EXPECT_EQ(first, FindGameObjectWithTag(3));
    inactive->Activate();
    EXPECT_EQ(inactive, FindGameObjectWithTag(3));

    for (GameObject* gameObject : {untagged, first, second, inactive, other})
        DeleteGameObjectTree(gameObject);
}

TEST(GameObjectQueries, MainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    RegisterDefaultTagsAndLayers();
    ASSERT_EQ(5, TagFromName("MainCamera"));
    GameObject* untaggedCamera = NewGameObject("UntaggedCamera");
    Attach<Camera>(*untaggedCamera);
    GameObject* enabledCamera = NewGameObject("Enabled");
    Camera* enabled = Attach<Camera>(*enabledCamera);
    GameObject* noCamera = NewGameObject("NoCamera");
    GameObject* disabledCamera = NewGameObject("Disabled");
    Camera* disabled = Attach<Camera>(*disabledCamera);
    disabled->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());

    // List order after tagging: Disabled, NoCamera, Enabled.
    enabledCamera->SetTag(5);
    noCamera->SetTag(5);
    disabledCamera->SetTag(5);
    EXPECT_EQ(enabled, FindMainCamera());
    disabled->SetEnabled(true);
    EXPECT_EQ(disabled, FindMainCamera());
    disabledCamera->Deactivate(0);
    EXPECT_EQ(enabled, FindMainCamera());
    enabled->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());

    for (GameObject* gameObject : {untaggedCamera, enabledCamera, noCamera, disabledCamera})
        DeleteGameObjectTree(gameObject);
}

TEST(GameObjectQueries, ComponentsInChildrenArePreOrderAndHonourActivity)
{
    // root -> {left -> {leaf}, right}
    GameObject* root = NewGameObject("Root");
    GameObject* left = NewGameObject("Left");
    GameObject* leaf = NewGameObject("Leaf");
    GameObject* right = NewGameObject("Right");
    GetTransform(*left)->SetParent(GetTransform(*root));
    GetTransform(*leaf)->SetParent(GetTransform(*left));
    GetTransform(*right)->SetParent(GetTransform(*root));
    TestComponentA* rootA = Attach<TestComponentA>(*root);
    TestComponentB* rootB = Attach<TestComponentB>(*root);
    TestComponentB* leftB = Attach<TestComponentB>(*left);
    TestComponentA* leafA = Attach<TestComponentA>(*leaf);
    TestComponentA* rightA = Attach<TestComponentA>(*right);
    Attach<TestBehaviour>(*right);

    dynamic_array<Component*> found;
    GetComponentsInChildrenRecursive(*root, false, kTestComponentAClassID, found);
    EXPECT_EQ((std::vector<Component*>{rootA, rootB, leftB, leafA, rightA}), ToVector(found));

    found.clear();
    GetComponentsInChildrenRecursive(*left, false, kTestComponentBClassID, found);
    EXPECT_EQ((std::vector<Component*>{leftB}), ToVector(found));

    // An inactive subtree: still walked, but nothing is taken from it unless asked.
    left->SetActive(false);
    found.clear();
    GetComponentsInChildrenRecursive(*root, false, kTestComponentAClassID, found);
    EXPECT_EQ((std::vector<Component*>{rootA, rootB, rightA}), ToVector(found));
    found.clear();
    GetComponentsInChildrenRecursive(*left, false, kTestComponentAClassID, found);
    EXPECT_TRUE(found.empty());
    found.clear();
    GetComponentsInChildrenRecursive(*left, true, kTestComponentAClassID, found);
    EXPECT_EQ((std::vector<Component*>{leftB, leafA}), ToVector(found));

    DeleteGameObjectTree(root);
}

TEST(GameObjectQueries, ComponentInParentsWalksUpFromTheGameObjectItself)
{
    GameObject* root = NewGameObject("Root");
    GameObject* middle = NewGameObject("Middle");
    GameObject* leaf = NewGameObject("Leaf");
    GetTransform(*middle)->SetParent(GetTransform(*root));
    GetTransform(*leaf)->SetParent(GetTransform(*middle));
    TestComponentA* rootA = Attach<TestComponentA>(*root);
    TestComponentB* middleB = Attach<TestComponentB>(*middle);
    TestBehaviour* leafBehaviour = Attach<TestBehaviour>(*leaf);

    struct Case
    {
        GameObject* start;
        int32_t classID;
        Component* derived;
        Component* exact;
    };
    const Case cases[] = {
        {leaf, kTestComponentAClassID, middleB, rootA},
        {leaf, kTestComponentBClassID, middleB, middleB},
        {leaf, kTestBehaviourClassID, leafBehaviour, leafBehaviour},
        {leaf, ClassID_Behaviour, leafBehaviour, nullptr},
        {middle, kTestBehaviourClassID, nullptr, nullptr},
        {root, kTestComponentAClassID, rootA, rootA},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.derived, FindComponentInParents(*c.start, c.classID)) << c.start->GetName() << " " << c.classID;
        EXPECT_EQ(c.exact, FindComponentInParentsExactType(*c.start, c.classID))
            << c.start->GetName() << " " << c.classID;
    }

    // Without a transform there is no chain to walk, not even the game object itself.
    GameObject* bare = NewObject<GameObject>();
    bare->Reset();
    bare->AttachComponent(*NewObject<TestComponentA>());
    EXPECT_EQ(nullptr, FindComponentInParents(*bare, kTestComponentAClassID));
    EXPECT_EQ(nullptr, FindComponentInParentsExactType(*bare, kTestComponentAClassID));

    DeleteGameObjectTree(bare);
    DeleteGameObjectTree(root);
}

TEST(GameObjectQueries, MessageToEveryoneVisitsActiveGameObjectsInInstanceIDOrder)
{
    std::vector<std::string> visits;
    auto attachRecorder = [&](GameObject* gameObject) {
        TestComponentA* a = Attach<TestComponentA>(*gameObject);
        // Only the message sent to everyone; activation sends others.
        a->onMessage = [&visits, gameObject, a]() {
            if (a->received.back() == "TestComponentA:OnLayersChanged")
                visits.push_back(gameObject->GetName());
        };
        return a;
    };
    GameObject* loadedHigh = NewLoadedGameObject(900004, "LoadedHigh");
    GameObject* runtimeOld = NewGameObject("RuntimeOld");
    GameObject* loadedLow = NewLoadedGameObject(900002, "LoadedLow");
    GameObject* runtimeNew = NewGameObject("RuntimeNew");
    GameObject* inactive = NewGameObject("Inactive", false);
    GameObject* toDeactivate = NewGameObject("ToDeactivate");
    GameObject* toDestroy = NewGameObject("ToDestroy");
    for (GameObject* gameObject : {loadedHigh, runtimeOld, loadedLow, runtimeNew, inactive, toDeactivate, toDestroy})
        attachRecorder(gameObject);
    ASSERT_LT(runtimeNew->GetInstanceID(), runtimeOld->GetInstanceID());

    MessageData data;
    SendMessageToEveryone(kOnLayersChanged, data);
    // Run-time IDs are negative and count down, so the newest comes first; loaded ones follow.
    EXPECT_EQ((std::vector<std::string>{"ToDestroy", "ToDeactivate", "RuntimeNew", "RuntimeOld", "LoadedLow",
                                        "LoadedHigh"}),
              visits);

    // The first receiver destroys one, deactivates another, creates and activates more: none of
    // those changes is seen by this walk.
    GameObject* created = nullptr;
    bool changed = false;
    TestComponentA* first = toDestroy->QueryComponent<TestComponentA>();
    first->onMessage = [&]() {
        if (first->received.back() != "TestComponentA:OnLayersChanged")
            return;
        visits.push_back("ToDestroy");
        if (changed)
            return;
        changed = true;
        created = NewGameObject("Created");
        attachRecorder(created);
        inactive->Activate();
        toDeactivate->Deactivate(0);
        DeleteGameObjectTree(loadedLow);
    };
    visits.clear();
    SendMessageToEveryone(kOnLayersChanged, data);
    EXPECT_EQ((std::vector<std::string>{"ToDestroy", "RuntimeNew", "RuntimeOld", "LoadedHigh"}), visits);

    for (GameObject* gameObject : {loadedHigh, runtimeOld, runtimeNew, inactive, toDeactivate, toDestroy, created})
        DeleteGameObjectTree(gameObject);
}

TEST(GameObjectQueries, ScriptStringToTagRaisesForAnUndefinedName)
{
    RegisterDefaultTagsAndLayers();
    FakeScriptingCallHost host;
    std::u16string mainCamera = u"MainCamera";
    std::u16string untagged = u"Untagged";
    std::u16string unknown = u"NoSuchTag";
    EXPECT_EQ(5, ScriptingStringToTag(FakeScriptingCallHost::Wrap(mainCamera)));
    EXPECT_EQ(0, ScriptingStringToTag(FakeScriptingCallHost::Wrap(untagged)));
    try
    {
        ScriptingStringToTag(FakeScriptingCallHost::Wrap(unknown));
        ADD_FAILURE() << "an undefined tag returned";
    }
    catch (const ScriptException& e)
    {
        EXPECT_EQ("Tag: NoSuchTag is not defined!", e.message);
    }
    EXPECT_EQ(0, host.liveCopies);
}

TEST(GameObjectQueries, ScriptStringToPropertyNameMatchesTheUTF8Text)
{
    FakeScriptingCallHost host;
    EXPECT_EQ(-1, ScriptingStringToPropertyName(nullptr).index);

    struct Case
    {
        const char* what;
        std::u16string managed;
        std::string utf8;
        bool converted; // went through the runtime's UTF-8 conversion
    };
    const std::u16string ascii255(255, u'p');
    const std::u16string ascii256(256, u'q');
    const Case cases[] = {
        {"short ASCII", u"_MainTex", "_MainTex", false},
        {"255 ASCII units", ascii255, std::string(255, 'p'), false},
        {"256 ASCII units", ascii256, std::string(256, 'q'), true},
        {"one non-ASCII unit", u"_Farb\u00e9", "_Farb\xc3\xa9", true},
        {"a surrogate pair", u"_Glyph\U0001F600", "_Glyph\xf0\x9f\x98\x80", true},
        {"empty", u"", "", false},
    };
    for (const Case& c : cases)
    {
        std::u16string managed = c.managed;
        const int conversionsBefore = host.utf8Conversions;
        const FastPropertyName fromScript = ScriptingStringToPropertyName(FakeScriptingCallHost::Wrap(managed));
        EXPECT_EQ(c.converted ? 1 : 0, host.utf8Conversions - conversionsBefore) << c.what;
        EXPECT_TRUE(fromScript.IsValid()) << c.what;
        EXPECT_EQ(FastPropertyName(c.utf8.c_str()), fromScript) << c.what;
        EXPECT_EQ(c.utf8, fromScript.GetName()) << c.what;
    }
    EXPECT_EQ(0, host.liveCopies);
}

TEST(GameObjectQueries, OpenConsoleFileWithoutAPlayerLogReportsIt)
{
    LogCapture capture;
    ASSERT_EQ("", GetConsoleLogPath());
    OpenConsoleFile();
    EXPECT_EQ(1, capture.Count("There is no player log file to open"));
}
