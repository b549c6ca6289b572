// The Object, Component, GameObject and Transform calls of the script API, driven from C# (the
// Probe class runs one call by name and describes its result or exception) and checked against
// the native objects they read and change.
#include <cmath>

#include "BehaviourTestSupport.h"

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The engine's default tags ("Untagged", "Respawn", "Player", ...) are defined.
class BindingTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The default tags have to exist before a test body runs: rows that set or compare
        // "Player" and "Respawn" need them defined, and TagFromName("Player") in the native checks
        // looks up the same registration. The base SetUp goes first so that the tags are added to
        // an environment that is already running.
        RegisterDefaultTagsAndLayers();
    }
};
// TEST_F uses its first argument both as the fixture class and as the suite name, so these aliases
// give four separately reported suites that share one fixture. State added to BindingTest reaches
// all four.
typedef BindingTest ObjectBindings;
typedef BindingTest ComponentBindings;
typedef BindingTest GameObjectBindings;
typedef BindingTest TransformBindings;

// Doubles as a marker: ExpectResult compares by prefix when the expected text equals this one, and
// in full otherwise.
const char kNull[] = "NullReferenceException";
const char kNotAttached[] = "KavraException: The component is not attached to any game object!";

// A null object becomes a null managed reference, so a row can pass "no object" through the same
// helper. Asking twice for the same live object has to give the same wrapper, which
// GetComponentFromEngineAndScriptComponents relies on when it compares wrappers by address.
MonoObject* W(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// Runs one named operation in C# and returns its description as text. References are passed as
// they are, while the integer is passed by address, which is how Mono's invoke convention takes
// value types. The array order has to match the parameter order of Probe.Run.
std::string Probe(const char* op, MonoObject* a, MonoObject* b = nullptr, const char* text = "", int32_t n = 0)
{
    void* arguments[5] = {CreateScriptingString(op), a, b, CreateScriptingString(text), &n};
    MonoObject* result = CallStatic("Probe", "Run", arguments);
    // A call that returns no string is turned into a visible text that matches no expected value,
    // so the row fails with a readable message and no null string is converted.
    return result != nullptr ? ScriptingStringToStdString(reinterpret_cast<MonoString*>(result)) : "<no result>";
}

// Null-reference results carry the runtime's message; only the class is compared.
void ExpectResult(const std::string& actual, const std::string& expected)
{
    // Cuts the actual text to the 22 characters of the class name, so "NullReferenceException:
    // some message" passes. substr shortens quietly when the text is shorter than that, so a
    // result such as "done" is compared whole and fails normally.
    if (expected == kNull)
        EXPECT_EQ(actual.substr(0, expected.size()), expected);
    else
        EXPECT_EQ(actual, expected);
}

// Dereferences the search result without a check, so the game object must have a component of
// exactly the Transform class.
Transform& T(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

// The wrapper of a game object that has been destroyed since.
MonoObject* DeadWrapper(const char* name, int32_t classID = ClassID_GameObject)
{
    // The wrapper has to be made while the native object is alive, because afterwards the pointer
    // refers to a destroyed object. What comes back is a managed object whose native side is gone,
    // which differs from a null reference: the call does reach the binding with a self.
    GameObject* gameObject = NewGameObject(name);
    // Any class ID other than ClassID_GameObject selects the Transform. Destroying the game object
    // takes that Transform with it, so both choices end up dead.
    Object* object = classID == ClassID_GameObject ? static_cast<Object*>(gameObject) : &T(*gameObject);
    MonoObject* wrapper = W(object);
    DestroyGameObject(gameObject);
    return wrapper;
}

// One row of a table: a single Probe call and the text it must give. Rows are written as brace
// lists, so the order of the fields is part of every table below.
struct Case
{
    // Goes into the failure trace, and is the only thing that tells which row of a table failed.
    const char* what;
    const char* op;
    // The object the operation is called on, or null for static operations and for rows that test
    // a null target.
    MonoObject* a;
    // The second object of operations that take two, such as the candidate ancestor in IsChildOf
    // or the new parent in set_parent.
    MonoObject* b;
    // The operation's text argument: a name, tag, message, type name or path, or vector and
    // quaternion components separated by commas.
    const char* text;
    // The operation's number, whose role depends on the operation: a flag value, a layer, a child
    // index, an angle in degrees, or 0 and 1 for false and true.
    int32_t n;
    const char* expected;
};

// Rows run in order on the same objects, and each sees what the earlier ones changed, so moving a
// row can change the results after it. The whole table is built before the first row runs, which
// means that a W(...) inside it is evaluated while its object is still alive, even if an earlier
// row destroys that object.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectResult(Probe(c.op, c.a, c.b, c.text, c.n), c.expected);
    }
}

// The tolerance is absolute and applies to each axis separately. A NaN component makes its
// comparison false, so a broken position does not count as near.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

TEST_F(ObjectBindings, NameFlagsDescriptionCopiesAndKeptObjects)
{
    GameObject* subject = NewGameObject("alpha");
    MonoObject* go = W(subject);
    MonoObject* transform = W(&T(*subject));
    MonoObject* dead = DeadWrapper("gone");
    // The list is shared by the whole process, so the test measures growth from this count and
    // does not assume an empty list.
    const uint32_t keptBefore = GetObjectsKeptAcrossLevelLoads().size();

    // The name set in the second row carries through the table: descriptions and copies read
    // "beta", and "alpha" appears only once. The rotation (0,0.707,0,0.707) is a quarter turn
    // about Y, since sin 45° and cos 45° are both about 0.707. Null and dead targets differ by
    // operation: DontDestroyOnLoad and the destroy calls ignore them, ToString prints "null", and
    // the name, flag and copy calls on a dead object throw.
    RunCases({
        {"name", "name", go, nullptr, "", 0, "alpha"},
        {"set_name", "set_name", go, nullptr, "beta", 0, "beta"},
        {"hide flags", "set_hideFlags", go, nullptr, "", 13, "13"},
        {"description of a game object", "ToString", go, nullptr, "", 0, "beta (KavraEngine.GameObject)"},
        {"description of a component", "ToString", transform, nullptr, "", 0, "beta (KavraEngine.Transform)"},
        {"copy", "Instantiate", go, nullptr, "", 0, "beta(Clone)"},
        {"copy placed", "InstantiateAt", go, nullptr, "1,2,3", 0, "beta(Clone) (1,2,3) (0,0.707,0,0.707)"},
        {"copy of a component places its game object", "InstantiateAt", transform, nullptr, "4,5,6", 0,
         "beta(Clone):Transform (4,5,6) (0,0.707,0,0.707)"},
        {"kept across loads", "DontDestroyOnLoad", go, nullptr, "", 0, "done"},
        {"a null target is ignored", "DontDestroyOnLoad", nullptr, nullptr, "", 0, "done"},
        {"a dead target is ignored", "DontDestroyOnLoad", dead, nullptr, "", 0, "done"},
        {"description of a dead object", "ToString", dead, nullptr, "", 0, "null"},
        {"name of a dead object", "name", dead, nullptr, "", 0, kNull},
        {"set_name of a dead object", "set_name", dead, nullptr, "x", 0, kNull},
        {"hide flags of a dead object", "hideFlags", dead, nullptr, "", 0, kNull},
        {"copy of a dead object", "Instantiate", dead, nullptr, "", 0, kNull},
        {"destroying null does nothing", "Destroy", nullptr, nullptr, "", 0, "done"},
        {"destroying a dead object does nothing", "DestroyImmediate", dead, nullptr, "", 1, "done"},
    });
    // Reads the native object directly, to show that the setters changed it and not just a value
    // held on the managed side.
    EXPECT_STREQ(subject->GetName(), "beta");
    EXPECT_EQ(subject->GetHideFlags(), 13);
    // Growth by exactly one shows that the null and dead targets added no entry. This is an ASSERT
    // because the next line indexes the entry that has to exist.
    ASSERT_EQ(GetObjectsKeptAcrossLevelLoads().size(), keptBefore + 1);
    EXPECT_EQ(GetObjectsKeptAcrossLevelLoads()[keptBefore], subject->GetInstanceID());
    // Empties the shared list again, so the ID of this test's object does not stay behind for
    // later tests.
    ClearObjectsKeptAcrossLevelLoads();
}

TEST_F(ComponentBindings, QueriesTagsActivationAndMessages)
{
    GameObject* parent = NewGameObject("parent");
    GameObject* holder = NewGameObject("holder");
    GameObject* child = NewGameObject("child");
    SetParent(*holder, *parent);
    SetParent(*child, *holder);
    // Components are listed in the order they are added, after the Transform, and the
    // GetComponents row spells out that order. Inserting another component here changes its
    // expected text.
    ASSERT_NE(AddComponent(*holder, ClassID_Rigidbody), nullptr);
    ASSERT_NE(AddComponent(*holder, ClassID_BoxCollider), nullptr);
    ASSERT_NE(AddComponent(*holder, ClassID_Light), nullptr);
    // A listener on each level makes the direction of a message visible: plain sending reaches the
    // holder alone, upwards gives holder then parent, and broadcasting gives holder then child.
    for (GameObject* gameObject : {parent, holder, child})
        ASSERT_NE(AddBehaviour(*gameObject, "Listener"), nullptr);
    // The calls are made on the Transform, so the other components have to be found through the
    // game object it belongs to.
    MonoObject* c = W(&T(*holder));

    // The two "NoSuchTag" rows come after the tag has become "Player", and the check below the
    // table depends on that order. Deactivation comes last so that the activity and message rows
    // run on an active holder.
    RunCases({
        {"transform", "c.transform", c, nullptr, "", 0, "holder:Transform"},
        {"gameObject", "c.gameObject", c, nullptr, "", 0, "holder"},
        {"rigidbody (derived)", "c.rigidbody", c, nullptr, "", 0, "holder:Rigidbody"},
        {"collider finds a derived class", "c.collider", c, nullptr, "", 0, "holder:BoxCollider"},
        {"light (exact)", "c.light", c, nullptr, "", 0, "holder:Light"},
        {"no camera", "c.camera", c, nullptr, "", 0, "null"},
        {"no renderer", "c.renderer", c, nullptr, "", 0, "null"},
        {"GetComponent", "c.GetComponent", c, nullptr, "KavraEngine.Rigidbody", 0, "holder:Rigidbody"},
        {"GetComponents", "c.GetComponents", c, nullptr, "", 0,
         "[holder:Transform holder:Rigidbody holder:BoxCollider holder:Light holder:Listener]"},
        {"GetComponents typed", "c.GetComponentsTyped", c, nullptr, "", 0, "[holder:BoxCollider]"},
        {"tag", "c.tag", c, nullptr, "", 0, "Untagged"},
        {"set tag", "c.set_tag", c, nullptr, "Player", 0, "Player"},
        {"CompareTag", "c.CompareTag", c, nullptr, "Player", 0, "true"},
        {"CompareTag other", "c.CompareTag", c, nullptr, "Respawn", 0, "false"},
        {"CompareTag undefined", "c.CompareTag", c, nullptr, "NoSuchTag", 0,
         "KavraException: Tag: NoSuchTag is not defined!"},
        {"set undefined tag", "c.set_tag", c, nullptr, "NoSuchTag", 0, "KavraException: Tag: NoSuchTag is not defined!"},
        {"active", "c.active", c, nullptr, "", 0, "true"},
        {"SendMessage", "c.SendMessage", c, nullptr, "Ping", 0, "holder:v "},
        {"SendMessage, other options", "c.SendMessage", c, nullptr, "Ping", 1, "holder:v "},
        {"SendMessage, no receiver", "c.SendMessage", c, nullptr, "Nobody", 0, ""},
        {"SendMessageUpwards", "c.SendMessageUpwards", c, nullptr, "Ping", 0, "holder:v parent:v "},
        {"BroadcastMessage", "c.BroadcastMessage", c, nullptr, "Ping", 0, "holder:v child:v "},
        {"deactivate", "c.set_active", c, nullptr, "", 0, "false"},
    });
    // Still "Player" although a later row tried to set an undefined tag, so a refused tag leaves
    // the previous one in place.
    EXPECT_EQ(holder->GetTag(), (uint32_t)TagFromName("Player"));
    EXPECT_FALSE(holder->IsSelfActive());

    // The number is stored natively, past the lookup by name that refuses undefined tags. That is
    // how the test gets a game object whose tag has no name to return.
    holder->SetTag(1234);
    ExpectResult(Probe("c.tag", c), "KavraException: GameObject has undefined tag!");
}

// Searches by type resolve each type once and keep it: every later search must still see the
// components as they are now, whichever of Component and GameObject asks.
TEST_F(GameObjectBindings, SearchesByTypeSeeComponentsAddedAndRemovedAfterEarlierSearches)
{
    GameObject* box = NewGameObject("box");
    MonoObject* g = W(box);
    MonoObject* c = W(&T(*box));
    // Runs the searches while nothing can be found, so the types are already resolved when
    // components appear. If "not found" were remembered along with the type, the next table would
    // fail. System.String covers a type that is no component at all: it gives null, or an empty
    // array, and no exception.
    RunCases({
        {"engine class, none yet", "g.GetRigidbody", g, nullptr, "", 0, "null"},
        {"engine class by Type, none yet", "g.GetOfType", g, nullptr, "KavraEngine.Rigidbody", 0, "null"},
        {"script class, none yet", "g.GetListener", g, nullptr, "", 0, "null"},
        {"derived script class, none yet", "g.GetSpecialListener", g, nullptr, "", 0, "null"},
        {"not a component class", "g.GetOfType", g, nullptr, "System.String", 0, "null"},
        {"not a component class, all of it", "g.GetAllOfType", g, nullptr, "System.String", 0, "[]"},
    });

    Component* rigidbody = AddComponent(*box, ClassID_Rigidbody);
    Component* listener = AddBehaviour(*box, "Listener");
    Component* collider = AddComponent(*box, ClassID_BoxCollider);
    ASSERT_TRUE(rigidbody != nullptr && listener != nullptr && collider != nullptr);
    // The same searches now have to find the new components. A Listener answers to its own class
    // and to the engine's MonoBehaviour, but not to the derived SpecialListener. The two destroy
    // rows stand last because the rows above them need both components.
    RunCases({
        {"engine class added", "g.GetRigidbody", g, nullptr, "", 0, "box:Rigidbody"},
        {"engine class by Type", "g.GetOfType", g, nullptr, "KavraEngine.Rigidbody", 0, "box:Rigidbody"},
        {"from the component's side", "c.GetOfType", c, nullptr, "KavraEngine.Rigidbody", 0, "box:Rigidbody"},
        {"script class added", "g.GetListener", g, nullptr, "", 0, "box:Listener"},
        {"a base class's script is no derived class", "g.GetSpecialListener", g, nullptr, "", 0, "null"},
        {"engine base class of scripts", "g.GetOfType", g, nullptr, "KavraEngine.MonoBehaviour", 0, "box:Listener"},
        {"engine base class, derived component", "g.GetOfType", g, nullptr, "KavraEngine.Collider", 0, "box:BoxCollider"},
        {"still not a component class", "g.GetOfType", g, nullptr, "System.String", 0, "null"},
        {"destroy the engine component", "DestroyImmediate", W(rigidbody), nullptr, "", 0, "done"},
        {"destroy the script", "DestroyImmediate", W(listener), nullptr, "", 0, "done"},
    });

    // Added only after the plain Listener has been destroyed, so a later search for Listener can
    // succeed only by accepting the derived class.
    ASSERT_NE(AddBehaviour(*box, "SpecialListener"), nullptr);
    MonoObject* dead = DeadWrapper("gone");
    MonoObject* deadComponent = DeadWrapper("gone too", ClassID_Transform);
    // Repeats the searches after removal: an earlier hit must not be returned again. The dead
    // selves must throw even though their types were resolved long ago, so knowing the type must
    // not skip the check of the object.
    RunCases({
        {"engine class removed", "g.GetRigidbody", g, nullptr, "", 0, "null"},
        {"engine class by Type removed", "c.GetOfType", c, nullptr, "KavraEngine.Rigidbody", 0, "null"},
        {"base script class finds the derived one", "g.GetListener", g, nullptr, "", 0, "box:SpecialListener"},
        {"from the component's side", "c.GetListener", c, nullptr, "", 0, "box:SpecialListener"},
        {"derived script class", "g.GetSpecialListener", g, nullptr, "", 0, "box:SpecialListener"},
        {"all of the base script class", "g.GetAllOfType", g, nullptr, "KavraTests.Listener", 0, "[box:SpecialListener]"},
        {"destroyed game object", "g.GetRigidbody", dead, nullptr, "", 0, kNull},
        {"destroyed game object, by Type", "g.GetOfType", dead, nullptr, "KavraTests.Listener", 0, kNull},
        {"destroyed game object, all", "g.GetAllOfType", dead, nullptr, "KavraEngine.Rigidbody", 0, kNull},
        {"destroyed component", "c.GetListener", deadComponent, nullptr, "", 0, kNull},
    });
}

// Component.GetComponent reads its game object in place: from an engine component and from a
// script (the usual caller), it finds what the game object's own search finds, and a self that is
// gone, detached or not yet linked takes the general way.
TEST_F(ComponentBindings, GetComponentFromEngineAndScriptComponents)
{
    GameObject* holder = NewGameObject("holder");
    Component* collider = AddComponent(*holder, ClassID_BoxCollider);
    // Stands before the plain Listener on purpose: both match a search for Listener, and the first
    // match in component order is the one returned.
    Component* special = AddBehaviour(*holder, "SpecialListener");
    Component* doomed = AddBehaviour(*holder, "Listener");
    ASSERT_TRUE(collider != nullptr && special != nullptr && doomed != nullptr);
    // Taken now because the script is destroyed further down, when its native pointer can no
    // longer be used to get a wrapper.
    MonoObject* doomedWrapper = W(doomed);
    // The same table runs once with an engine component as self and once with a script. The
    // answers must not depend on which component of the game object asks.
    for (MonoObject* c : {W(&T(*holder)), W(special)})
    {
        SCOPED_TRACE(c == W(special) ? "from the script" : "from the transform");
        // The last row repeats the first, after searches for other classes and for a type that is
        // no component, to show that those leave the earlier lookup intact.
        RunCases({
            {"engine class", "c.GetTransform", c, nullptr, "", 0, "holder:Transform"},
            {"engine class by Type", "c.GetOfType", c, nullptr, "KavraEngine.BoxCollider", 0, "holder:BoxCollider"},
            {"missing engine class", "c.GetRigidbody", c, nullptr, "", 0, "null"},
            {"missing engine class by Type", "c.GetOfType", c, nullptr, "KavraEngine.Camera", 0, "null"},
            {"engine base class", "c.GetCollider", c, nullptr, "", 0, "holder:BoxCollider"},
            {"engine base class of scripts", "c.GetOfType", c, nullptr, "KavraEngine.MonoBehaviour", 0,
             "holder:SpecialListener"},
            {"script class", "c.GetSpecialListener", c, nullptr, "", 0, "holder:SpecialListener"},
            {"script base class finds the derived one first", "c.GetListener", c, nullptr, "", 0,
             "holder:SpecialListener"},
            {"not a component class", "c.GetOfType", c, nullptr, "System.String", 0, "null"},
            {"the engine component again", "c.GetTransform", c, nullptr, "", 0, "holder:Transform"},
        });
    }

    // Destroyed: a script removed from a live game object, a component whose game object went.
    RunCases({{"destroy a script", "DestroyImmediate", doomedWrapper, nullptr, "", 0, "done"}});
    MonoObject* deadComponent = DeadWrapper("gone", ClassID_Transform);
    // In the first two rows the holder is still alive and only the script is gone, so it is the
    // calling component itself that must be checked. Finding the holder's Transform would be the
    // wrong answer there. The last row shows that the remaining script is unaffected.
    RunCases({
        {"destroyed script", "c.GetTransform", doomedWrapper, nullptr, "", 0, kNull},
        {"destroyed script, script class", "c.GetListener", doomedWrapper, nullptr, "", 0, kNull},
        {"destroyed component", "c.GetTransform", deadComponent, nullptr, "", 0, kNull},
        {"destroyed component, by Type", "c.GetOfType", deadComponent, nullptr, "KavraEngine.Transform", 0, kNull},
        {"the live script still finds", "c.GetListener", W(special), nullptr, "", 0, "holder:SpecialListener"},
    });

    // A game object link still holding its instance ID (as after loading) is resolved first.
    static_cast<Component*>(special)->GetGameObjectLink().SetInstanceID(holder->GetInstanceID());
    RunCases({{"link not resolved yet", "c.GetTransform", W(special), nullptr, "", 0, "holder:Transform"}});
    // The call has to leave the link resolved as well as return the right component, so that later
    // reads find the game object directly.
    EXPECT_TRUE(special->GetGameObjectLink().IsResolved());

    // Makes a Transform that belongs to no game object. It is alive, so the expected error is the
    // "not attached" one and not a null reference.
    Object* lone = Object::Produce(ClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault);
    ResetAndPostLoad(*lone);
    LogCapture log(LogCapture::kQuietConsole);
    RunCases({{"no game object", "c.GetTransform", W(lone), nullptr, "", 0, kNotAttached}});
    // The failure must arrive as an exception in the script alone, without an error in the log as
    // well.
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    // No game object owns this component, so the test has to destroy it itself.
    DestroyObjectHighLevel(lone);
}

TEST_F(ComponentBindings, ComponentWithoutGameObjectOrDestroyed)
{
    Object* lone = Object::Produce(ClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault);
    ResetAndPostLoad(*lone);
    MonoObject* c = W(lone);
    MonoObject* dead = DeadWrapper("gone", ClassID_Transform);
    LogCapture log(LogCapture::kQuietConsole);
    // Three outcomes are kept apart. A live component without a game object throws "not attached"
    // in most calls, but gameObject gives null and active gives false. A destroyed component
    // throws a null reference for those two as well. The two "set tag" rows fix the order of
    // checks: "NoSuchTag" fails on the text before the missing game object is noticed, while the
    // valid "Player" gets as far as the attachment check.
    RunCases({
        {"transform", "c.transform", c, nullptr, "", 0, kNotAttached},
        {"rigidbody", "c.rigidbody", c, nullptr, "", 0, kNotAttached},
        {"GetComponent", "c.GetComponent", c, nullptr, "KavraEngine.Rigidbody", 0, kNotAttached},
        {"GetComponents", "c.GetComponents", c, nullptr, "", 0, kNotAttached},
        {"tag", "c.tag", c, nullptr, "", 0, kNotAttached},
        {"set tag converts the text first", "c.set_tag", c, nullptr, "NoSuchTag", 0,
         "KavraException: Tag: NoSuchTag is not defined!"},
        {"set tag", "c.set_tag", c, nullptr, "Player", 0, kNotAttached},
        {"set_active", "c.set_active", c, nullptr, "", 1, kNotAttached},
        {"SendMessage", "c.SendMessage", c, nullptr, "Ping", 0, kNotAttached},
        {"BroadcastMessage", "c.BroadcastMessage", c, nullptr, "Ping", 0, kNotAttached},
        {"gameObject is null instead", "c.gameObject", c, nullptr, "", 0, "null"},
        {"active is false instead", "c.active", c, nullptr, "", 0, "false"},
        {"destroyed: transform", "c.transform", dead, nullptr, "", 0, kNull},
        {"destroyed: gameObject", "c.gameObject", dead, nullptr, "", 0, kNull},
        {"destroyed: active", "c.active", dead, nullptr, "", 0, kNull},
        {"destroyed: tag", "c.tag", dead, nullptr, "", 0, kNull},
    });
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    DestroyObjectHighLevel(lone);
}

TEST_F(GameObjectBindings, LayersOutsideTheRangeAreRefused)
{
    GameObject* subject = NewGameObject("layered");
    MonoObject* g = W(subject);
    struct LayerCase
    {
        int32_t layer;
        // The layer expected after the call, which for a refused value is the one left by the
        // previous case.
        int32_t stored;
        bool refused;
    };
    // The cases build on each other: 31 is stored, so 32 and -1 are refused and leave 31; then 0
    // is stored, and 1000 and INT32_MIN leave 0. Reordering them means working out the stored
    // values again.
    const LayerCase cases[] = {{5, 5, false}, {31, 31, false}, {32, 31, true},   {-1, 31, true},
                               {0, 0, false}, {1000, 0, true},  {INT32_MIN, 0, true}};
    for (const LayerCase& c : cases)
    {
        SCOPED_TRACE(c.layer);
        // Created anew for each case, so the count below covers one call only.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(Probe("g.set_layer", g, nullptr, "", c.layer), std::to_string(c.stored));
        EXPECT_EQ(subject->GetLayer(), (uint32_t)c.stored);
        // The mask has to follow the layer. The shift is unsigned because layer 31 sets the top
        // bit, 0x80000000, which does not fit in a signed int.
        EXPECT_EQ(subject->GetLayerMask(), 1u << c.stored);
        EXPECT_EQ(log.Count("The layer needs to be in the range [0...31]"), c.refused ? 1 : 0) << log.Text();
    }
}

TEST_F(GameObjectBindings, ComponentsTagsActivationFindAndMessages)
{
    GameObject* root = NewGameObject("root");
    GameObject* child = NewGameObject("child");
    // Created inactive. It is left out of the active-only child search and is not found by
    // Find("hidden"), yet the recursive activation has to reach it.
    GameObject* hidden = NewGameObject("hidden", false);
    GameObject* other = NewGameObject("other");
    SetParent(*child, *root);
    SetParent(*hidden, *root);
    // The root gets the derived script, so that looking up "Listener" by name has to match through
    // the base class.
    ASSERT_NE(AddBehaviour(*root, "SpecialListener"), nullptr);
    ASSERT_NE(AddBehaviour(*child, "Listener"), nullptr);
    ASSERT_NE(AddComponent(*root, ClassID_Camera), nullptr);
    MonoObject* g = W(root);
    MonoObject* dead = DeadWrapper("gone");

    // Tagging the root comes before the tag searches, which expect it as the only hit. The
    // activation rows go near the end since they change the whole tree: switching off the root
    // leaves the child's own flag true but makes it inactive in the hierarchy, and the recursive
    // call then turns on each object's own flag, the hidden one's included.
    RunCases({
        {"new GameObject", "new", nullptr, nullptr, "made", 0, "made"},
        {"transform", "g.transform", g, nullptr, "", 0, "root:Transform"},
        {"GetComponent", "g.GetComponent", g, nullptr, "", 0, "root:Transform"},
        {"by engine class name", "g.GetComponentByName", g, nullptr, "Camera", 0, "root:Camera"},
        {"by script class name, derived class found", "g.GetComponentByName", g, nullptr, "Listener", 0,
         "root:SpecialListener"},
        {"by unknown name", "g.GetComponentByName", g, nullptr, "Nope", 0, "null"},
        {"GetComponents", "g.GetComponents", g, nullptr, "", 0, "[root:Transform root:SpecialListener root:Camera]"},
        {"in children, active only", "g.GetComponentsInChildren", g, nullptr, "", 0, "[root:Transform child:Transform]"},
        {"in children, inactive too", "g.GetComponentsInChildren", g, nullptr, "", 1,
         "[root:Transform child:Transform hidden:Transform]"},
        {"camera (exact)", "g.camera", g, nullptr, "", 0, "root:Camera"},
        {"no rigidbody", "g.rigidbody", g, nullptr, "", 0, "null"},
        {"isStatic is false", "g.isStatic", g, nullptr, "", 0, "false"},
        {"setting isStatic has no effect", "g.set_isStatic", g, nullptr, "", 0, "false"},
        {"isStatic of a dead object", "g.isStatic", dead, nullptr, "", 0, kNull},
        {"set_isStatic of a dead object", "g.set_isStatic", dead, nullptr, "", 0, kNull},
        {"tag", "g.tag", g, nullptr, "", 0, "Untagged"},
        {"set tag", "g.set_tag", g, nullptr, "Player", 0, "Player"},
        {"CompareTag", "g.CompareTag", g, nullptr, "Player", 0, "true"},
        {"CompareTag undefined", "g.CompareTag", g, nullptr, "Nope", 0, "KavraException: Tag: Nope is not defined!"},
        {"find with tag", "FindGameObjectWithTag", nullptr, nullptr, "Player", 0, "root"},
        {"untagged are never found", "FindGameObjectWithTag", nullptr, nullptr, "Untagged", 0, "null"},
        {"all with tag", "FindGameObjectsWithTag", nullptr, nullptr, "Player", 0, "[root]"},
        {"all untagged: none", "FindGameObjectsWithTag", nullptr, nullptr, "Untagged", 0, "[]"},
        {"all with an undefined tag", "FindGameObjectsWithTag", nullptr, nullptr, "Nope", 0,
         "KavraException: Tag: Nope is not defined!"},
        {"find by path", "Find", nullptr, nullptr, "root/child", 0, "child"},
        {"find by path from the top", "Find", nullptr, nullptr, "/root/child", 0, "child"},
        {"find by name", "Find", nullptr, nullptr, "other", 0, "other"},
        {"an inactive game object is not a start", "Find", nullptr, nullptr, "hidden", 0, "null"},
        {"empty path", "Find", nullptr, nullptr, "", 0, "null"},
        {"only a slash", "Find", nullptr, nullptr, "/", 0, "null"},
        {"no such path", "Find", nullptr, nullptr, "root/nobody", 0, "null"},
        {"SendMessage", "g.SendMessage", g, nullptr, "Ping", 1, "root:v "},
        {"BroadcastMessage", "g.BroadcastMessage", g, nullptr, "Ping", 0, "root:v child:v "},
        {"SendMessageUpwards from the root", "g.SendMessageUpwards", g, nullptr, "Ping", 0, "root:v "},
        {"AddComponent by name", "g.AddComponent", W(other), nullptr, "Rigidbody", 0, "other:Rigidbody"},
        {"AddComponent by type", "g.AddComponentType", W(other), nullptr, "", 0, "other:Listener"},
        {"activeInHierarchy", "g.activeInHierarchy", W(hidden), nullptr, "", 0, "false"},
        {"deactivate", "g.SetActive", g, nullptr, "", 0, "false"},
        {"child's own flag stays", "g.activeSelf", W(child), nullptr, "", 0, "true"},
        {"child not active in the hierarchy", "g.active", W(child), nullptr, "", 0, "false"},
        {"recursively active", "g.SetActiveRecursively", g, nullptr, "", 1, "true"},
        {"including the hidden child", "g.activeSelf", W(hidden), nullptr, "", 0, "true"},
        {"dead: layer", "g.layer", dead, nullptr, "", 0, kNull},
        {"dead: SetActive", "g.SetActive", dead, nullptr, "", 1, kNull},
        {"dead: AddComponent", "g.AddComponent", dead, nullptr, "Rigidbody", 0, kNull},
        {"dead: by name", "g.GetComponentByName", dead, nullptr, "Camera", 0, kNull},
    });
    EXPECT_EQ(root->GetTag(), (uint32_t)TagFromName("Player"));
    // Both conditions are needed: its own flag was off from the start, and its parent was switched
    // off during the table.
    EXPECT_TRUE(hidden->IsSelfActive() && hidden->IsActive());
    EXPECT_NE(other->QueryComponentExactType(ClassID_Rigidbody), nullptr);

    LogCapture log(LogCapture::kQuietConsole);
    // StopAnimation is given the dead wrapper and still reports "done", so this call does no check
    // of its object, unlike the other operations tried on a dead game object.
    RunCases({
        {"PlayAnimation", "g.PlayAnimation", g, nullptr, "", 0, "done"},
        {"StopAnimation", "g.StopAnimation", dead, nullptr, "", 0, "done"},
        {"CreatePrimitive without the rendering layer", "CreatePrimitive", nullptr, nullptr, "", 3, "null"},
    });
    // Exact counts show that each call logs its message once and that the calls do not log each
    // other's.
    EXPECT_EQ(log.Count("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();"), 1);
    EXPECT_EQ(log.Count("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"), 1);
    EXPECT_EQ(log.Count("CreatePrimitive"), 1);
}

TEST_F(TransformBindings, PoseAndConversions)
{
    GameObject* parent = NewGameObject("parent");
    GameObject* subject = NewGameObject("subject");
    SetParent(*subject, *parent);
    // An offset and a scale on the parent keep world and local values apart, so a binding that
    // mixes up the two spaces gives a visibly different result.
    T(*parent).SetPosition(Vector3f(10, 0, 0));
    T(*parent).SetLocalScale(Vector3f(2, 2, 2));
    MonoObject* t = W(&T(*subject));
    MonoObject* p = W(&T(*parent));

    // Each row works on the pose left by the one before. World (12,2,0) becomes local ((12-10)/2,
    // 2/2, 0) = (1,1,0). The rotation (0,1,0,0) is a half turn about Y, so forward is -Z and X is
    // mirrored. TransformPoint then takes (1,0,0) to (-1,0,0), adds the local position for
    // (-1,0,1), doubles it and adds the parent's offset, which gives (8,0,2). Directions are
    // turned without being scaled.
    RunCases({
        {"world position", "set_position", t, nullptr, "12,2,0", 0, "(12,2,0)"},
        {"local position under a scaled parent", "localPosition", t, nullptr, "", 0, "(1,1,0)"},
        {"local position", "set_localPosition", t, nullptr, "0,0,1", 0, "(0,0,1)"},
        {"world follows", "position", t, nullptr, "", 0, "(10,0,2)"},
        {"local scale", "set_localScale", t, nullptr, "1,3,1", 0, "(1,3,1)"},
        {"lossy scale", "lossyScale", t, nullptr, "", 0, "(2,6,2)"},
        {"local Euler angles", "set_localEulerAngles", t, nullptr, "0,90,0", 0, "(0,90,0)"},
        {"local rotation", "localRotation", t, nullptr, "", 0, "(0,0.707,0,0.707)"},
        {"world rotation", "set_rotation", t, nullptr, "0,0,0,1", 0, "(0,0,0,1)"},
        {"set local rotation", "set_localRotation", t, nullptr, "0,1,0,0", 0, "(0,1,0,0)"},
        {"forward", "forward", t, nullptr, "", 0, "(0,0,-1)"},
        {"TransformDirection", "TransformDirection", t, nullptr, "1,0,0", 0, "(-1,0,0)"},
        {"InverseTransformDirection", "InverseTransformDirection", t, nullptr, "-1,0,0", 0, "(1,0,0)"},
        {"TransformPoint", "TransformPoint", t, nullptr, "1,0,0", 0, "(8,0,2)"},
        {"InverseTransformPoint", "InverseTransformPoint", t, nullptr, "8,0,2", 0, "(1,0,0)"},
        {"local to world", "localToWorld", t, nullptr, "", 0, "10,0,2,-2"},
        {"world to local", "worldToLocal", p, nullptr, "", 0, "-5,0,0,0.5"},
        {"has changed", "set_hasChanged", t, nullptr, "", 0, "false"},
        {"set_position sets it", "set_position", t, nullptr, "0,0,0", 0, "(0,0,0)"},
        {"so it reads", "hasChanged", t, nullptr, "", 0, "true"},
    });
    // The last position set was the world origin, although the parent stands at x = 10, so the
    // native world position has to read zero.
    EXPECT_TRUE(Near(T(*subject).GetPosition(), Vector3f(0, 0, 0)));
    EXPECT_TRUE(Near(T(*subject).GetLocalScale(), Vector3f(1, 3, 1)));
    EXPECT_TRUE(T(*subject).GetHasChanged());
}

TEST_F(TransformBindings, RotationsAndLookAt)
{
    GameObject* subject = NewGameObject("subject");
    // Starts unrotated like the subject, so the world-space Rotate can be checked against the same
    // quarter turn without the subject's earlier rotation mixing in.
    GameObject* twin = NewGameObject("twin");
    MonoObject* t = W(&T(*subject));
    // The local rotation is multiplied on the right: a quarter turn about Y followed by one about
    // the object's own X gives (0.5,0.5,-0.5,0.5), while the world order would give +0.5 for z.
    // Looking at its own position leaves no direction, so the previous rotation stays. With up
    // parallel to the direction, the result (1,0,0,0) is a half turn about X, which carries +Z
    // onto -Z.
    RunCases({
        {"RotateAround", "RotateAround", t, nullptr, "0,1,0", 90, "(0,0.707,0,0.707)"},
        {"Rotate in world space (RotateAroundInternal)", "RotateWorld", W(&T(*twin)), nullptr, "0,1,0", 90,
         "(0,0.707,0,0.707)"},
        {"Rotate about a local axis", "RotateLocal", t, nullptr, "1,0,0", 90, "(0.5,0.5,-0.5,0.5)"},
        {"reset", "set_rotation", t, nullptr, "0,0,0,1", 0, "(0,0,0,1)"},
        {"look at a point", "LookAt", t, nullptr, "1,0,0", 0, "(0,0.707,0,0.707)"},
        {"look at its own position: no change", "LookAt", t, nullptr, "0,0,0", 0, "(0,0.707,0,0.707)"},
        {"up parallel to the direction: forward turned onto it", "LookAtUp", t, nullptr, "0,0,-5", 0, "(1,0,0,0)"},
        {"forward", "forward", t, nullptr, "", 0, "(0,0,-1)"},
    });
}

TEST_F(TransformBindings, HierarchyChildrenAndPaths)
{
    GameObject* root = NewGameObject("root");
    GameObject* a = NewGameObject("a");
    GameObject* b = NewGameObject("b");
    GameObject* c = NewGameObject("c");
    GameObject* leaf = NewGameObject("leaf");
    // The order of attaching is the child order, so index 1 is b and the iteration row reads "a b
    // c".
    for (GameObject* child : {a, b, c})
        SetParent(*child, *root);
    SetParent(*leaf, *b);
    // With this pose b stands at (1,2,3) + 2 * (1,0,0) = (3,2,3) in the world, so its local and
    // world positions differ and a detach that kept the local values would be noticed.
    T(*root).SetPosition(Vector3f(1, 2, 3));
    T(*root).SetLocalScale(Vector3f(2, 2, 2));
    T(*b).SetLocalPosition(Vector3f(1, 0, 0));
    MonoObject* r = W(&T(*root));
    MonoObject* l = W(&T(*leaf));
    MonoObject* dead = DeadWrapper("gone", ClassID_Transform);

    // Valid child indices run from 0 to 2; both the count itself and -1 must throw. IsChildOf
    // counts a transform as a child of itself, and a null or dead argument throws, whereas
    // set_parent further down accepts both.
    RunCases({
        {"parent", "parent", l, nullptr, "", 0, "b:Transform"},
        {"no parent at a root", "parent", r, nullptr, "", 0, "null"},
        {"root", "root", l, nullptr, "", 0, "root:Transform"},
        {"a root is its own root", "root", r, nullptr, "", 0, "root:Transform"},
        {"child count, both forms", "childCount", r, nullptr, "", 0, "3/3"},
        {"GetChild", "GetChild", r, nullptr, "", 1, "b:Transform"},
        {"GetChild at the count", "GetChild", r, nullptr, "", 3, "KavraException: Transform child out of bounds"},
        {"GetChild at -1", "GetChild", r, nullptr, "", -1, "KavraException: Transform child out of bounds"},
        {"iteration", "children", r, nullptr, "", 0, "a b c"},
        {"Find by path", "t.Find", r, nullptr, "b/leaf", 0, "leaf:Transform"},
        {"Find a child", "t.Find", r, nullptr, "c", 0, "c:Transform"},
        {"Find nothing", "t.Find", r, nullptr, "b/nobody", 0, "null"},
        {"Find on a dead transform", "t.Find", dead, nullptr, "b", 0, kNull},
        {"IsChildOf an ancestor", "IsChildOf", l, r, "", 0, "true"},
        {"IsChildOf itself", "IsChildOf", l, l, "", 0, "true"},
        {"IsChildOf a descendant", "IsChildOf", r, l, "", 0, "false"},
        {"IsChildOf null", "IsChildOf", l, nullptr, "", 0, kNull},
        {"IsChildOf dead", "IsChildOf", l, dead, "", 0, kNull},
        {"position of a dead transform", "position", dead, nullptr, "", 0, kNull},
        {"parent of a dead transform", "parent", dead, nullptr, "", 0, kNull},
    });

    // Recorded before the detach, since the checks afterwards compare against these world
    // positions.
    const Vector3f leafWorld = T(*leaf).GetPosition();
    const Vector3f bWorld = T(*b).GetPosition();
    ExpectResult(Probe("DetachChildren", r), "0");
    for (GameObject* child : {a, b, c})
        EXPECT_EQ(T(*child).GetParent(), nullptr) << child->GetName();
    EXPECT_TRUE(Near(T(*b).GetPosition(), bWorld));
    // Under the root b had a local scale of 1 and a world scale of 2. Without a parent, the local
    // scale has to take over the 2 for the object to keep its size.
    EXPECT_TRUE(Near(T(*b).GetLocalScale(), Vector3f(2, 2, 2)));
    EXPECT_TRUE(Near(T(*leaf).GetPosition(), leafWorld));
    // Only direct children are released; the leaf stays under b and moves with it.
    EXPECT_EQ(T(*leaf).GetParent(), &T(*b));

    // A dead parent counts as no parent and does not throw. The third row attaches the leaf again
    // so that the null case has a parent to remove.
    RunCases({
        {"set parent", "set_parent", l, r, "", 0, "root:Transform"},
        {"set a dead parent: a root", "set_parent", l, dead, "", 0, "null"},
        {"set parent again", "set_parent", l, r, "", 0, "root:Transform"},
        {"set a null parent: a root", "set_parent", l, nullptr, "", 0, "null"},
    });
    EXPECT_EQ(T(*leaf).GetParent(), nullptr);
    // The leaf has changed parents four times, twice under the scaled and offset root, and must
    // still be at its first world position, so set_parent keeps the world position and recomputes
    // the local one.
    EXPECT_TRUE(Near(T(*leaf).GetPosition(), leafWorld));
}
