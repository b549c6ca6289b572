// What the script runtime manager's tables answer after a load: the class-ID tables, the common
// classes, the component searches for a managed type and the timed calls by method name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>

#include "MonoStartupTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingHost.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/TimeManagerDriver.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// --- The test assembly's internal calls ---

void ProbeSchedule(int32_t behaviourID, MonoString* methodName, float delay, float rate)
{
    // Scripts pass the instance ID, not the object, so an ID with no object behind it has to be
    // caught here. The code after the raise dereferences the pointer, so it depends on the raise
    // not returning.
    Object* behaviour = Object::IDToPointer(behaviourID);
    if (behaviour == nullptr)
        RaiseNullException();
    ScheduleInvoke(*behaviour, methodName, delay, rate);
}

// An ID can belong to any kind of object, so the class ID is checked before the static_cast. The
// type goes on unchecked: a null type has to reach ScriptGetComponent, whose own exception a test
// below expects.
MonoObject* ProbeGetComponent(int32_t gameObjectID, MonoObject* type)
{
    Object* object = Object::IDToPointer(gameObjectID);
    if (object == nullptr || object->GetClassID() != ClassID_GameObject)
        RaiseNullException();
    return ScriptGetComponent(*static_cast<GameObject*>(object), type);
}

// Converts the string with the engine's conversion, then returns it or raises it as the engine's
// exception.
MonoString* ProbeEcho(MonoString* text, mono_bool raise)
{
    // A plain array, because it has to outlive the inner block and still be readable during the
    // raise. The std::string dies with that block: a managed exception raised from native code can
    // leave this frame without running C++ destructors. With the five characters of "echo:" and
    // the terminator, 250 bytes of text fit and snprintf cuts the rest.
    char buffer[256];
    {
        const std::string converted = ScriptingStringRefToStdString(reinterpret_cast<ScriptingStringPtr>(text));
        snprintf(buffer, sizeof(buffer), "echo:%s", converted.c_str());
    }
    // The text goes in through "%s", so a percent sign in it is not read as a format.
    if (raise)
        RaiseKavraException("%s", buffer);
    return CreateScriptingString(buffer);
}

// A manager loaded from a folder with the engine assembly and the game assemblies.
class LoadedManager : public testing::Test
{
protected:
    void SetUp() override
    {
        data.AddAssembly("KavraEngine.dll", "KavraEngine.dll");
        data.AddAssembly("GameScripts.dll", "GameScripts.dll");
        data.AddAssembly("SecondScripts.dll", "SecondScripts.dll");
        LogCapture quiet(LogCapture::kQuietConsole);
        manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll", "SecondScripts.dll"}, {}});
        ASSERT_NE(manager, nullptr);
        loadLog = quiet.Texts();
    }

    // A missing class is reported as a non-fatal failure and comes back as null, so a caller that
    // goes on to dereference the result needs its own ASSERT.
    MonoClass* Class(const char* nameSpace, const char* name)
    {
        MonoClass* klass = manager->FindClass(nameSpace, name);
        EXPECT_NE(klass, nullptr) << nameSpace << "." << name;
        return klass;
    }
    // Gives the System.Type object of a class, the form in which a script hands a type to the
    // component searches.
    MonoObject* TypeOf(MonoClass* klass) { return reinterpret_cast<MonoObject*>(GetScriptingTypeObject(klass)); }

    TestDataFolder data;
    MonoManager* manager = nullptr;
    std::vector<std::string> loadLog;
};
} // namespace

// Mono binds these by class and method name alone and does not compare signatures, so the C++
// parameters must match the managed declarations by hand. Raw registration means that Mono puts no
// thread-state transition around the call; the functions work directly on managed pointers. It
// must run before a test script calls into Game.Probe.
void RegisterMonoStartupTestInternalCalls()
{
    mono_dangerous_add_raw_internal_call("Game.Probe::Schedule", reinterpret_cast<const void*>(&ProbeSchedule));
    mono_dangerous_add_raw_internal_call("Game.Probe::GetComponent", reinterpret_cast<const void*>(&ProbeGetComponent));
    mono_dangerous_add_raw_internal_call("Game.Probe::Echo", reinterpret_cast<const void*>(&ProbeEcho));
}

// --- Class-ID tables ---

TEST_F(LoadedManager, ClassIDTableTakesTheNearestBaseWithAManagedClass)
{
    MonoClass* object = Class("KavraEngine", "Object");
    MonoClass* component = Class("KavraEngine", "Component");
    // GameScripts supplies KavraEngine.GlobalGameManager (an engine object) and a
    // KavraEngine.LevelGameManager that is not one.
    MonoClass* globalManager = Class("KavraEngine", "GlobalGameManager");
    // Holds the premise of the cases below: the two classes come from different assemblies, so the
    // table has to be filled from more than the engine assembly.
    ASSERT_NE(mono_class_get_image(globalManager), mono_class_get_image(object));

    struct Case
    {
        int32_t classID;
        MonoClass* expected;
    };
    const Case cases[] = {
        {ClassID_Object, object},
        {ClassID_Component, component},
        {ClassID_GlobalGameManager, globalManager},
        // No class of their own: their nearest base's.
        {ClassID_MonoManager, globalManager},
        {ClassID_DelayedCallManager, globalManager},
        {ClassID_GameManager, object},
        // A class of that name that is no engine object does not count.
        {ClassID_LevelGameManager, object},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->GetScriptingClassForClassID(c.classID), c.expected) << c.classID;
    // IDs on either side of the range answer null: -1 lies below the first entry, kClassIDCount +
    // 5 past the last.
    EXPECT_EQ(manager->GetScriptingClassForClassID(-1), nullptr);
    EXPECT_EQ(manager->GetScriptingClassForClassID(kClassIDCount + 5), nullptr);
    EXPECT_EQ(GetScriptingClassForClassID(ClassID_MonoManager), globalManager) << "through the installed host";

    // The reverse map holds exact names only.
    EXPECT_EQ(manager->GetClassIDForClass(object), ClassID_Object);
    EXPECT_EQ(manager->GetClassIDForClass(component), ClassID_Component);
    // The two directions are not inverses. ClassID_MonoManager leads to this class through its
    // base, but the class leads back to ClassID_GlobalGameManager, the ID that bears its name.
    EXPECT_EQ(manager->GetClassIDForClass(globalManager), ClassID_GlobalGameManager);
    // It has an engine class's name but is no engine object, so it gets no ID, just like the plain
    // script class on the next line.
    EXPECT_EQ(manager->GetClassIDForClass(Class("KavraEngine", "LevelGameManager")), -1);
    EXPECT_EQ(manager->GetClassIDForClass(Class("Game", "Enemy")), -1);
    EXPECT_EQ(manager->GetClassIDForClass(nullptr), -1);
    const auto& map = manager->GetClassToClassIDMap();
    // Strictly ascending by class address, which rules out duplicates as well and is the order a
    // binary search by pointer needs. Starting at 1 keeps map[i - 1] in range and skips an empty
    // map.
    for (size_t i = 1; i < map.size(); ++i)
        EXPECT_LT((uintptr_t)map[i - 1].klass, (uintptr_t)map[i].klass);
    // An entry added for an ID that merely borrows its base's class would fail here, since the two
    // names would differ.
    for (const auto& entry : map)
        EXPECT_STREQ(mono_class_get_name(entry.klass), Object::ClassIDToString(entry.classID));

    // Wrappers by class ID come from the same table.
    MonoObject* made = CreateScriptingObjectForClassID(ClassID_MonoManager);
    ASSERT_NE(made, nullptr);
    // The wrapper is of the nearest base's class, as MonoManager has no managed class of its own.
    EXPECT_EQ(mono_object_get_class(made), globalManager);
    EXPECT_EQ(mono_object_get_class(manager->CreateObjectForClassID(ClassID_Transform)),
              manager->GetScriptingClassForClassID(ClassID_Transform));
    EXPECT_EQ(CreateScriptingObjectForClassID(-3), nullptr);
    EXPECT_EQ(CreateScriptingObjectForClassID(100000), nullptr);
    EXPECT_EQ(manager->CreateObjectOfClass(nullptr), nullptr);
    EXPECT_EQ(mono_object_get_class(manager->CreateObjectOfClass(component)), component);

    // The second argument is the base that the found class must have. GlobalGameManager passes
    // with Object and fails with Component. Unlike the table, this lookup does not fall back to a
    // base's class, so LevelGameManager gives null; a class counts as its own base, as the Object
    // case shows.
    EXPECT_EQ(FindEngineClassForClassID(ClassID_GlobalGameManager, object), globalManager);
    EXPECT_EQ(FindEngineClassForClassID(ClassID_GlobalGameManager, component), nullptr);
    EXPECT_EQ(FindEngineClassForClassID(ClassID_LevelGameManager, object), nullptr);
    EXPECT_EQ(FindEngineClassForClassID(ClassID_Object, object), object);
}

TEST_F(LoadedManager, CommonClassesAreFilledByName)
{
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    // The engine assembly has every class and method the engine requires: the load logged nothing.
    EXPECT_EQ(loadLog, std::vector<std::string>{});
    // Compares addresses: the free function must hand out the manager's own structure, not a copy
    // that could go stale.
    EXPECT_EQ(GetCommonScriptingClassesPtr(), &common);
    EXPECT_EQ(common.monoBehaviour, Class("KavraEngine", "MonoBehaviour"));
    EXPECT_EQ(common.engineObject, Class("KavraEngine", "Object"));
    EXPECT_EQ(common.systemObject, mono_get_object_class());
    EXPECT_EQ(common.string, mono_get_string_class());
    EXPECT_EQ(common.enumClass, mono_get_enum_class());
    ASSERT_NE(common.floatArray, nullptr);
    EXPECT_EQ(mono_class_get_element_class(common.floatArray), mono_get_single_class());
    // Found in GameScripts (where the engine assembly lacks it): lookups go across the assemblies.
    EXPECT_EQ(common.collider, Class("KavraEngine", "Collider"));
    ASSERT_NE(common.iEnumeratorMoveNext, nullptr);
    EXPECT_STREQ(mono_method_get_name(common.iEnumeratorMoveNext->method), "MoveNext");
    // The engine assembly carries the Game Center classes; they are looked up without a word.
    EXPECT_EQ(common.gameCenterPlatform, Class("KavraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform"));
    // The log was already expected to be empty, but that check is not fatal. This loop has entries
    // to look at only when it failed, and then tells whether the Game Center lookups were the
    // cause.
    for (const std::string& text : loadLog)
        EXPECT_EQ(text.find("GameCenter"), std::string::npos) << text;
    EXPECT_EQ(GetManagedObjectHost()->GetScriptBehaviourBaseClass(), common.monoBehaviour);

    // The stack-trace utility learned the project folder.
    ASSERT_NE(common.stackTraceUtilitySetProjectFolder, nullptr);
    MonoClass* utility = Class("KavraEngine", "StackTraceUtility");
    MonoClassField* field = mono_class_get_field_from_name(utility, "projectFolder");
    ASSERT_NE(field, nullptr);
    MonoString* folder = nullptr;
    // Static fields live per domain, so the value is read through the vtable of the class in the
    // current domain. The field is a reference type, so Mono writes a MonoString pointer into the
    // variable.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), utility), field, &folder);
    // The folder is stored with a closing slash: a current directory of /work/project is expected
    // as /work/project/.
    EXPECT_EQ(ScriptingStringToUTF8(folder), GetCurrentDirectory() + "/");

    // Capturing starts only here, so the list compared below holds just what the two lookups
    // write: nothing for the class that exists, one line for the one that does not.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(RequireEngineClass("Component"), common.component);
    EXPECT_EQ(RequireEngineClass("NoSuchClass"), nullptr);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Unable to find type KavraEngine.NoSuchClass"});
}

// --- The script host ---

TEST_F(LoadedManager, TheHostAnswersEngineObjectsWithTheRuntime)
{
    ManagedObjectHost* host = GetManagedObjectHost();
    ASSERT_NE(dynamic_cast<ScriptingHost*>(host), nullptr);
    MonoClass* enemy = Class("Game", "Enemy");
    MonoClass* boss = Class("Game", "Boss");
    EXPECT_EQ(ScriptingClassFromType(TypeOf(boss)), boss);
    // Boss counts as a subclass of Enemy and also of the interface IScored, so the test covers
    // interfaces too. The reversed question further down must be false.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(static_cast<ScriptingClassPtr>(boss), static_cast<ScriptingClassPtr>(enemy)));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(static_cast<ScriptingClassPtr>(boss),
                                           static_cast<ScriptingClassPtr>(Class("Game", "IScored"))));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(static_cast<ScriptingClassPtr>(enemy), static_cast<ScriptingClassPtr>(boss)));
    EXPECT_STREQ(GetScriptingClassName(static_cast<ScriptingClassPtr>(boss)), "Boss");
    EXPECT_STREQ(GetScriptingClassNamespace(static_cast<ScriptingClassPtr>(boss)), "Game");
    EXPECT_TRUE(IsScriptBehaviourClass(boss));
    EXPECT_FALSE(IsScriptBehaviourClass(Class("Game", "OnlySecond")));

    // Handles of both kinds reach the object.
    MonoObject* kept = CreateScriptingObjectOfClass(enemy);
    const ScriptingObjectHandle strong = ScriptingObjectHandleNew(kept);
    // A weak handle alone would not keep the object alive. Its target can be relied on here
    // because the strong handle is still held when both are read.
    const ScriptingObjectHandle weak = ScriptingObjectHandleNewWeak(kept);
    ASSERT_NE(strong, 0u);
    ASSERT_NE(weak, 0u);
    EXPECT_EQ(ScriptingObjectHandleGetTarget(strong), kept);
    EXPECT_EQ(ScriptingObjectHandleGetTarget(weak), kept);
    EXPECT_EQ(GetScriptingObjectClass(ScriptingObjectHandleGetTarget(strong)), enemy);
    ScriptingObjectHandleFree(strong);
    ScriptingObjectHandleFree(weak);

    // Required components of the class and its bases, its own first.
    ScriptingArrayPtr required = GetRequiredComponentTypes(Class("Game", "NeedsMore"));
    // Fatal, because the loop below reads exactly three elements.
    ASSERT_EQ(GetScriptingArrayLengthSafe(required), 3);
    std::vector<MonoClass*> requiredClasses;
    for (int32_t i = 0; i < 3; ++i)
        requiredClasses.push_back(static_cast<MonoClass*>(ScriptingClassFromType(GetScriptingArrayObjectElement(required, i))));
    EXPECT_EQ(requiredClasses, (std::vector<MonoClass*>{enemy, Class("Game", "Bystander"), Class("KavraEngine", "BoxCollider")}));
    // Indexes just past the end and below zero give null instead of raising, which matters here
    // because no managed caller is there to catch an exception.
    EXPECT_EQ(GetScriptingArrayObjectElement(required, 3), nullptr);
    EXPECT_EQ(GetScriptingArrayObjectElement(required, -1), nullptr);
    // A class that requires nothing gets null, not an empty array.
    EXPECT_EQ(GetRequiredComponentTypes(Class("Game", "Bystander")), nullptr);

    // Strings and the engine's exception, from a script call.
    MonoClass* probe = Class("Game", "Probe");
    struct Case
    {
        const char* text;
        bool raise;
        std::string expected;
    };
    // The second text has two-byte and three-byte UTF-8 sequences, which must survive the way into
    // a managed string and back. In the third, the "echo:" in the exception's message shows that
    // the text was converted before the raise.
    const Case cases[] = {
        {"plain", false, "echo:plain"},
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac", false, "echo:gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
        {"refused", true, "KavraEngine.KavraException: echo:refused"},
    };
    for (const Case& c : cases)
    {
        // Arguments follow Mono's calling form: a value type is passed by address, so it needs a
        // variable that lives through the call, while a reference such as the string is passed as
        // the pointer itself.
        mono_bool raise = c.raise ? 1 : 0;
        void* arguments[] = {mono_string_new(mono_domain_get(), c.text), &raise};
        EXPECT_EQ(CallStaticString(probe, "TryEcho", arguments), c.expected) << c.text;
    }
}

// --- Component searches ---

namespace
{
class ComponentSearch : public LoadedManager
{
protected:
    void SetUp() override
    {
        // The base must run first: MakeScript looks its classes up through the manager that the
        // base loads.
        LoadedManager::SetUp();
        enemyScript = MakeScript("Enemy");
        bossScript = MakeScript("Boss");
        bystanderScript = MakeScript("Bystander");
    }
    void TearDown() override
    {
        // Game objects go before the scripts, so no behaviour outlives the script it is bound to.
        // Children are not in the list, as they go with their root's tree.
        for (GameObject* gameObject : roots)
            DeleteGameObjectTree(gameObject);
        for (Object* script : scripts)
            DeleteObjectInternal(script);
    }

    // Takes a class name from the Game namespace. The fixture keeps the script in its list and
    // deletes it in TearDown, so a test must not delete it.
    Object* MakeScript(const char* className)
    {
        MonoScript* script = NewObject<MonoScript>();
        script->RebuildFromClass(Class("Game", className));
        scripts.push_back(script);
        return script;
    }
    GameObject* Root(const char* name, bool active = true)
    {
        GameObject* gameObject = NewGameObject(name, active);
        roots.push_back(gameObject);
        return gameObject;
    }
    GameObject* Child(GameObject& parent, const char* name, bool active = true)
    {
        // Not added to roots: the child is deleted with its parent's tree, and listing it as well
        // would delete it twice.
        GameObject* child = NewGameObject(name, active);
        GetTransform(*child)->SetParent(GetTransform(parent));
        return child;
    }
    template<class T>
    T* Add(GameObject& gameObject)
    {
        T* component = NewObject<T>();
        gameObject.AttachComponent(*component);
        return component;
    }
    // Attached, then bound to the script (null for none), which makes its script instance.
    MonoBehaviour* AddBehaviour(GameObject& gameObject, Object* script)
    {
        MonoBehaviour* behaviour = Add<MonoBehaviour>(gameObject);
        behaviour->SetScript(script != nullptr ? script->GetInstanceID() : 0);
        return behaviour;
    }
    MonoObject* Wrapper(Object& object) { return GetOrCreateScriptingWrapper(&object); }
    // Copies the array in order, null elements included, so that a whole result can be compared at
    // once.
    std::vector<MonoObject*> Elements(MonoArray* array)
    {
        std::vector<MonoObject*> elements;
        for (int32_t i = 0; i < GetScriptingArrayLengthSafe(array); ++i)
            elements.push_back(GetScriptingArrayObjectElement(array, i));
        return elements;
    }

    Object* enemyScript = nullptr;
    Object* bossScript = nullptr;
    Object* bystanderScript = nullptr;
    std::vector<Object*> scripts;
    std::vector<GameObject*> roots;
};
} // namespace

TEST_F(ComponentSearch, EngineTypesSearchTheComponentListAndScriptClassesTheBehaviours)
{
    GameObject* gameObject = Root("Searched", false);
    // The order of attaching decides the expected answers, since a search returns the first match.
    // The list becomes transform, box, bystander, boss, scriptless; so Component gives the
    // transform and MonoBehaviour the bystander, although the boss matches too.
    TestBoxCollider* box = Add<TestBoxCollider>(*gameObject);
    MonoBehaviour* bystander = AddBehaviour(*gameObject, bystanderScript);
    MonoBehaviour* boss = AddBehaviour(*gameObject, bossScript);
    MonoBehaviour* scriptless = AddBehaviour(*gameObject, nullptr);

    struct Case
    {
        const char* nameSpace;
        const char* name;
        Object* expected;
    };
    // Enemy passes over the bystander and finds the boss through its base class. InvokeTarget
    // exists as a class but no behaviour here has it, so the answer is null. System.Object gives
    // the bystander rather than the transform, which shows that such a class is looked for among
    // the behaviours alone.
    const Case cases[] = {
        // Collider is abstract: the box collider derives from it.
        {"KavraEngine", "Collider", box},
        {"KavraEngine", "BoxCollider", box},
        {"KavraEngine", "Component", GetTransform(*gameObject)},
        {"KavraEngine", "MonoBehaviour", bystander},
        // Script classes: the class or a derived one; interfaces count.
        {"Game", "Enemy", boss},
        {"Game", "IScored", boss},
        {"Game", "Bystander", bystander},
        {"Game", "InvokeTarget", nullptr},
        // Not an engine class: every behaviour with a script derives from it.
        {"System", "Object", bystander},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.nameSpace) + "." + c.name);
        MonoClass* klass = Class(c.nameSpace, c.name);
        ASSERT_NE(klass, nullptr);
        // The checks compare pointers, so they also require that an object keeps one wrapper: the
        // search must return the very object that Wrapper gives.
        MonoObject* expected = c.expected != nullptr ? Wrapper(*c.expected) : nullptr;
        // The game object is not active: that never hides its components here.
        EXPECT_EQ(ScriptGetComponentOfClass(*gameObject, klass), expected);
        EXPECT_EQ(ScriptGetComponent(*gameObject, TypeOf(klass)), expected);
    }
    // A null class is answered with null, whereas a null type object raises, as the end of this
    // test shows.
    EXPECT_EQ(ScriptGetComponentOfClass(*gameObject, nullptr), nullptr);
    EXPECT_EQ(Wrapper(*scriptless), nullptr);

    // From a script: the type object, and a null type raises.
    MonoClass* probe = Class("Game", "Probe");
    int32_t id = gameObject->GetInstanceID();
    void* withBoss[] = {&id, TypeOf(Class("Game", "Boss"))};
    EXPECT_EQ(CallStaticString(probe, "TryGetComponent", withBoss), "Game.Boss");
    // The null type is tried through the script method and not by a direct call, so that there is
    // a managed caller to turn the exception into text.
    void* withNull[] = {&id, nullptr};
    EXPECT_EQ(CallStaticString(probe, "TryGetComponent", withNull), "System.ArgumentException: Type can not be null.");
}

// A loop asking for one type keeps that type's search, never its answer: each game object answers
// from its own components, other types in between are answered for themselves, and rebuilt class
// tables give fresh searches.
TEST_F(ComponentSearch, RepeatedSearchesOfOneTypeAnswerForEachGameObject)
{
    GameObject* withBox = Root("WithBox");
    TestBoxCollider* box = Add<TestBoxCollider>(*withBox);
    GameObject* without = Root("Without");
    MonoBehaviour* boss = AddBehaviour(*without, bossScript);
    MonoObject* collider = TypeOf(Class("KavraEngine", "Collider"));
    MonoObject* transform = TypeOf(Class("KavraEngine", "Transform"));
    MonoObject* enemy = TypeOf(Class("Game", "Enemy"));

    // The second round repeats the same questions after the rebuild at the end of the first, so it
    // shows that searches made from the new tables give the same answers.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(ScriptGetComponent(*withBox, collider), Wrapper(*box));
        // Asked between two hits for the same type: an answer kept from the game object before
        // would show up here as a wrapper instead of null.
        EXPECT_EQ(ScriptGetComponent(*without, collider), nullptr);
        EXPECT_EQ(ScriptGetComponent(*withBox, collider), Wrapper(*box));
        EXPECT_EQ(ScriptGetComponent(*without, transform), Wrapper(*GetTransform(*without)));
        EXPECT_EQ(ScriptGetComponent(*without, enemy), Wrapper(*boss));
        EXPECT_EQ(ScriptGetComponent(*withBox, enemy), nullptr);
        EXPECT_EQ(ScriptGetComponent(*withBox, collider), Wrapper(*box));

        // Read right before the rebuild. The check asks only that the number differs afterwards,
        // not by how much.
        const uint32_t generation = ScriptRuntimeManager::GetComponentQueryGeneration();
        manager->RebuildClassIDTables();
        EXPECT_NE(ScriptRuntimeManager::GetComponentQueryGeneration(), generation);
    }
}

TEST_F(ComponentSearch, GetComponentsCollectsDepthFirstAndSkipsInactiveGameObjects)
{
    // Depth first, the tree reads Root, Inactive, InsideInactive, Second, and the expected lists
    // follow that order. InsideInactive is active itself and drops out only through its parent.
    GameObject* root = Root("Root");
    MonoBehaviour* rootEnemy = AddBehaviour(*root, enemyScript);
    GameObject* inactive = Child(*root, "Inactive", false);
    AddBehaviour(*inactive, bossScript);
    GameObject* insideInactive = Child(*inactive, "InsideInactive");
    AddBehaviour(*insideInactive, enemyScript);
    GameObject* second = Child(*root, "Second");
    MonoBehaviour* secondBoss = AddBehaviour(*second, bossScript);
    MonoBehaviour* scriptless = AddBehaviour(*second, nullptr);
    TestBoxCollider* box = Add<TestBoxCollider>(*second);

    MonoClass* enemy = Class("Game", "Enemy");
    MonoObject* enemyType = TypeOf(enemy);
    struct Case
    {
        const char* what;
        MonoObject* type;
        bool recursive;
        bool includeInactive;
        std::vector<Object*> expected;
    };
    // In the cases below, GetComponentPtrAtIndex(1) is the behaviour added to that game object,
    // because index 0 holds the transform.
    MonoObject* behaviourType = TypeOf(Class("KavraEngine", "MonoBehaviour"));
    const Case cases[] = {
        {"own only", enemyType, false, false, {rootEnemy}},
        // The inactive child contributes nothing, and nor does its (inactive-in-hierarchy) child.
        {"recursive, active only", enemyType, true, false, {rootEnemy, secondBoss}},
        {"recursive, inactive included", enemyType, true, true,
         {rootEnemy, inactive->GetComponentPtrAtIndex(1), insideInactive->GetComponentPtrAtIndex(1), secondBoss}},
        // An engine type: every behaviour, the script-less one's wrapper null.
        {"engine type", behaviourType, true, false, {rootEnemy, secondBoss, scriptless}},
        {"collider", TypeOf(Class("KavraEngine", "Collider")), true, false, {box}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The third argument asks for an array typed to the searched class; the last two are
        // recursion and inactive game objects.
        MonoArray* found = ScriptGetComponents(*root, c.type, true, c.recursive, c.includeInactive);
        ASSERT_NE(found, nullptr);
        std::vector<MonoObject*> expected;
        // For the behaviour without a script this adds null. The found array must therefore keep a
        // null slot for it, giving three elements in the "engine type" case and not two.
        for (Object* object : c.expected)
            expected.push_back(Wrapper(*object));
        EXPECT_EQ(Elements(found), expected);
    }

    // Typed: an array of the searched class; otherwise of Component.
    MonoArray* typed = ScriptGetComponents(*root, enemyType, true, true, false);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(typed))), enemy);
    MonoArray* untyped = ScriptGetComponents(*root, enemyType, false, true, false);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(untyped))),
              Class("KavraEngine", "Component"));
    EXPECT_EQ(Elements(untyped).size(), 2u);
    // No type: an empty array of Component.
    MonoArray* none = ScriptGetComponents(*root, nullptr, true, true, true);
    // Here a null type gives an empty array, not null and not the exception that the single search
    // raises.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingArrayLengthSafe(none), 0);
}

// --- Timed calls ---

namespace
{
class Invokes : public ComponentSearch
{
protected:
    void SetUp() override
    {
        ComponentSearch::SetUp();
        time = static_cast<TimeManager*>(Object::Produce(ClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID_DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
        // ScheduleInvoke is given only the behaviour, so both managers have to be in the context
        // before a test schedules anything.
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
        // The clock starts at 10.0, so a delay of 2 is due at 12.0. The times given to MoveTo in
        // the tests are absolute.
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 10.0, 3));
        GameObject* gameObject = Root("Invoked");
        targetScript = MakeScript("InvokeTarget");
        behaviour = AddBehaviour(*gameObject, targetScript);
        target = Class("Game", "InvokeTarget");
        // Taking the log also empties it, so whatever was written while the behaviour was made
        // does not reach the first comparison of a test.
        TakeLog();
    }
    void TearDown() override
    {
        DeleteObjectInternal(calls);
        DeleteObjectInternal(time);
        ComponentSearch::TearDown();
    }

    std::string TakeLog() { return CallStaticString(target, "TakeLog"); }
    MonoString* Name(const char* text) { return mono_string_new(mono_domain_get(), text); }
    // Through a script, so that a refused rate can raise into it.
    std::string TrySchedule(const char* method, float delay, float rate)
    {
        int32_t id = behaviour->GetInstanceID();
        void* arguments[] = {&id, Name(method), &delay, &rate};
        return CallStaticString(Class("Game", "Probe"), "TrySchedule", arguments);
    }
    // Due calls run only when a test asks for this pass; moving the clock alone runs nothing.
    void RunFramePass() { calls->Update(FramePass); }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    Object* targetScript = nullptr;
    MonoBehaviour* behaviour = nullptr;
    MonoClass* target = nullptr;
};
} // namespace

TEST_F(Invokes, RepeatRateIsCheckedBeforeAnythingIsScheduled)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float rate;
        bool accepted;
    };
    // Zero means no repeat and is accepted. Any other rate must lie above 0.00001: 0.0000101 just
    // passes, the limit itself does not. NaN compares false with everything, so it is refused only
    // if the check asks whether the rate is large enough, not whether it is too small.
    const Case cases[] = {
        {0.0f, true}, {0.5f, true}, {0.0000101f, true}, {0.00001f, false}, {0.000001f, false}, {-1.0f, false}, {nan, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const std::string result = TrySchedule("Ping", 1.0f, c.rate);
        if (c.accepted)
        {
            EXPECT_EQ(result, "");
            EXPECT_TRUE(IsInvokingAny(*behaviour));
        }
        else
        {
            EXPECT_EQ(result, "KavraEngine.KavraException: Invoke repeat rate has to be larger than 0.00001F)");
            EXPECT_FALSE(IsInvokingAny(*behaviour));
        }
        // Clears the accepted call so that the next case starts with nothing pending; after a
        // refused one it also shows that cancelling with no calls is harmless.
        CancelInvokeAll(*behaviour);
        EXPECT_FALSE(IsInvokingAny(*behaviour));
    }
}

TEST_F(Invokes, DueCallsRunTheNamedMethodOnce)
{
    // At time 10.0 Ping is due at once and Pong at 12.0, so the first pass may run only Ping. With
    // a rate of 0 a call is dropped once it has run.
    ScheduleInvoke(*behaviour, Name("Ping"), 0.0f, 0.0f);
    ScheduleInvoke(*behaviour, Name("Pong"), 2.0f, 0.0f);
    EXPECT_TRUE(IsInvokingMethod(*behaviour, Name("Ping")));
    EXPECT_TRUE(IsInvokingMethod(*behaviour, Name("Pong")));
    EXPECT_FALSE(IsInvokingMethod(*behaviour, Name("ping")));
    RunFramePass();
    EXPECT_EQ(TakeLog(), "Ping;");
    EXPECT_FALSE(IsInvokingMethod(*behaviour, Name("Ping")));
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*time, 12.5));
    RunFramePass();
    EXPECT_EQ(TakeLog(), "Pong;");
    EXPECT_FALSE(IsInvokingAny(*behaviour));
}

TEST_F(Invokes, RepeatingCallsRepeatUntilCancelledByExactName)
{
    // Due at 10.0 and then every second. The second pass comes at exactly 11.0, so a call whose
    // due time equals the current time must run, which makes two Pings.
    ScheduleInvoke(*behaviour, Name("Ping"), 0.0f, 1.0f);
    RunFramePass();
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*time, 11.0));
    RunFramePass();
    EXPECT_EQ(TakeLog(), "Ping;Ping;");
    // Another case is another name.
    CancelInvokeMethod(*behaviour, Name("PING"));
    EXPECT_TRUE(IsInvokingMethod(*behaviour, Name("Ping")));
    CancelInvokeMethod(*behaviour, Name("Ping"));
    EXPECT_FALSE(IsInvokingAny(*behaviour));
    // Far beyond the next due time of 12.0, so a call that had survived the cancelling would show
    // in the log.
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*time, 20.0));
    RunFramePass();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(Invokes, DelayThatIsNotANumberRunsAtOnceAndLaterCallsStillCome)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    LogCapture log(LogCapture::kQuietConsole);
    // A due time of NaN would compare false with every other time and upset any ordering by time,
    // so calls behind it could be missed. NaN and minus infinity must both run in the first pass
    // at 10.0, while Late, due at 10.5, waits for the pass at 11.0.
    ScheduleInvoke(*behaviour, Name("Ping"), nan, 0.0f);
    ScheduleInvoke(*behaviour, Name("Pong"), -infinity, 0.0f);
    ScheduleInvoke(*behaviour, Name("Late"), 0.5f, 0.0f);
    EXPECT_EQ(log.Count(), 0) << log.Text();
    ASSERT_EQ(calls->GetPendingCallCount(), 3u);
    for (const DelayedCallManager::Callback& call : calls->GetPendingCalls())
        EXPECT_FALSE(std::isnan(call.dueTime));
    RunFramePass();
    EXPECT_EQ(TakeLog(), "Ping;Pong;");
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*time, 11.0));
    RunFramePass();
    EXPECT_EQ(TakeLog(), "Late;");
}

TEST_F(Invokes, MissingThrowingOrParameterTakingMethodsDisturbNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    ScheduleInvoke(*behaviour, Name("NoSuchMethod"), 0.0f, 0.0f);
    ScheduleInvoke(*behaviour, Name("WithArgument"), 0.0f, 0.0f);
    ScheduleInvoke(*behaviour, Name("Fail"), 0.0f, 0.0f);
    // Scheduled last on purpose of the check: it runs only if the pass goes on after a missing
    // method, one that takes a parameter and one that throws.
    ScheduleInvoke(*behaviour, Name("Ping"), 0.0f, 0.0f);
    RunFramePass();
    EXPECT_EQ(TakeLog(), "Ping;");
    // Fatal, since the loop below would check nothing if no entry had this text. The entry must
    // carry the behaviour's instance ID, which ties the script's exception to its object.
    ASSERT_EQ(log.Count("invoked failure"), 1) << log.Text();
    for (const LogEntry& entry : log.Entries())
    {
        if (entry.text.find("invoked failure") != std::string::npos)
        {
            EXPECT_EQ(entry.instanceID, behaviour->GetInstanceID());
        }
    }
    EXPECT_FALSE(IsInvokingAny(*behaviour));

    // A behaviour without a script instance keeps a repeating call that does nothing.
    behaviour->SetScript(0);
    // Without an instance there is no method to run, yet the repeating call stays pending and is
    // not dropped as a failure.
    ScheduleInvoke(*behaviour, Name("Ping"), 0.0f, 1.0f);
    RunFramePass();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(IsInvokingAny(*behaviour));
    // A destroyed behaviour's calls go with it.
    GameObject* gameObject = behaviour->GetGameObjectPtr();
    // Taken off the game object before it is deleted; otherwise the game object would still list a
    // dead component when TearDown deletes the tree.
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(behaviour));
    DeleteObjectInternal(behaviour);
    behaviour = nullptr;
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*time, 12.0));
    RunFramePass();
    // Counted after a pass at 12.0, when the repeating call would have been due again. The test
    // therefore does not say whether the deletion or the pass removes it.
    EXPECT_EQ(calls->GetPendingCallCount(), 0u);
}
