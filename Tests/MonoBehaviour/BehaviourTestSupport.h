#pragma once
// The environment of the script component tests: the engine's classes with the script runtime's
// own (MonoScript, MonoBehaviour) and producible stand-ins of the engine components of higher layers
// (Objects/ComponentTestSupport.h), InitializeScriptRuntime once for the program (it installs the
// engine's script host), a data folder whose mainData holds the script runtime manager (engine
// assembly and the program's test assembly, see kavra_add_behaviour_test_program), a time manager
// and a delayed-call manager, and a frame driver that runs the object model's per-frame passes in
// the player loop's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

// A module of a higher layer whose classes the program needs, registered with the script module
// before the object model starts. Call it from a static initializer; the result is for that.
bool AddBehaviourTestModule(void (*registerModule)());

// --- Frames ---

// One frame of the player loop's script passes: the clocks advance (frame count + 1, time + delta),
// the frame-start delayed calls, one fixed step (FixedUpdate scripts, then its delayed calls),
// Update scripts and their delayed calls, LateUpdate scripts and theirs, the OnRenderObject
// behaviours, the end-of-frame delayed calls and the releases queued by finalizers.
void RunFrame(float deltaTime = 0.02f);
void RunFrames(int count, float deltaTime = 0.02f);
// Current frame count and time of the time manager.
int32_t CurrentFrame();
double CurrentTime();

// --- Scripts and objects ---

// The test assembly's class in namespace KavraTests, or in the given namespace ("" for the global one).
MonoClass* TestClass(const char* name);
MonoClass* TestClassIn(const char* nameSpace, const char* name);
// The run-time script asset of a test class (made once, kept, entered in the manager's script set),
// optionally given an execution order.
MonoScript* TestScript(const char* className);
MonoScript* TestScript(const char* className, int32_t executionOrder);
MonoScript* TestScriptIn(const char* nameSpace, const char* className);
// A script asset named name for a class of the test assembly (which need not exist), flagged as an
// editor script when asked, not entered in the manager's script set. Its cache is built unless build
// is false (a script not compiled yet). The caller deletes it.
MonoScript* NewUnlistedScript(const char* name, const char* nameSpace, const char* className, bool editor = false,
                              bool build = true);
// The file name of the program's test assembly, as the manager names it.
const std::string& GetTestAssemblyName();
// Adds a behaviour of the test class through the engine's add path (Awake and OnEnable run); the
// label is what EventLog.pendingLabel holds for the behaviour's Awake. Null when the add failed.
MonoBehaviour* AddBehaviour(GameObject& gameObject, const char* className, const char* label = "");
// Parents child's transform under parent's.
void SetParent(GameObject& child, GameObject& parent);
// Destroys a game object (with its hierarchy) through the engine's high-level destroy.
void DestroyGameObject(GameObject* gameObject);
// Destroys every live game object (between tests).
void DestroyAllGameObjects();

// --- Script calls ---

// The script log since the last take, as one line ("label.Event label.Event ...").
std::string TakeEvents();
// Calls the behaviour's parameterless method by name (exceptions are logged).
void CallScript(MonoBehaviour& behaviour, const char* method);
// Calls a static method of a test class with the given argument pointers.
MonoObject* CallStatic(const char* className, const char* method, void** arguments = nullptr);
// Static fields of test classes.
void SetStaticBool(const char* className, const char* field, bool value);
void SetStaticInt(const char* className, const char* field, int32_t value);
int32_t GetStaticInt(const char* className, const char* field);
void SetStaticFloat(const char* className, const char* field, float value);
void SetStaticString(const char* className, const char* field, const char* value);
void SetStaticObject(const char* className, const char* field, MonoObject* value);
// The string field of a script instance.
std::string GetInstanceString(MonoObject* instance, const char* field);
// A managed string of the text, for script call arguments; null for null.
MonoString* ManagedString(const char* text);
// The text of a managed string a script call returned; "(null)" for a null reference.
std::string ManagedText(MonoObject* string);
// A script's report with every "-0.00" written as "0.00" (the sign of a zero is not compared).
std::string WithoutNegativeZeros(std::string text);

// --- Stored scenes ---

// One game object of a stored scene with its script behaviours (class name, label, enabled).
struct StoredBehaviour
{
    const char* className;
    const char* label;
    bool enabled = true;
};
// An engine component of a stored game object, written after its behaviours; the writer points the
// component's game-object link at the stored game object.
struct StoredComponent
{
    int32_t classID;
    Component* component;
};
struct StoredGameObject
{
    const char* name;
    bool active;
    std::vector<StoredBehaviour> behaviours;
    std::vector<StoredComponent> components = {};
};
// A script asset of the stored scene.
struct StoredScript
{
    const char* className;
    int32_t executionOrder;
};

// Writes the scene with the writer tool (script assets, game objects, behaviours with their label
// field) into a file of the data folder, then loads it as a level is loaded: every object read
// through the asset file manager, then integrated and woken in the awake queue's order. Returns the
// loaded game objects in the order given.
std::vector<GameObject*> LoadStoredScene(const char* fileName, const std::vector<StoredScript>& scripts,
                                         const std::vector<StoredGameObject>& gameObjects);

// Writes the scene as LoadStoredScene does, without loading it: a level file of the data folder.
void WriteStoredScene(const char* fileName, const std::vector<StoredScript>& scripts,
                      const std::vector<StoredGameObject>& gameObjects);

// The behaviour of the game object whose script instance has this label.
MonoBehaviour* FindBehaviour(GameObject& gameObject, const char* label);

// Test fixture base: a clean log and no live game objects before and after each test.
class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
