#pragma once
// A loaded script runtime manager with the lifecycle test assembly, its stored script assets, a time
// manager and a delayed-call manager. Scriptable objects are the script behaviour class's own.
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "MonoStartupTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"

class LifecycleTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Stored scripts of the lifecycle assembly's "Life" namespace (execution order from the index).
    static std::vector<StoredScript> LifeScripts(const std::vector<std::string>& classNames);
    // What SetUp stores in mainData and enters in the manager's script set.
    virtual std::vector<StoredScript> ScriptsToStore() { return LifeScripts(storedClassNames); }
    MonoClass* Class(const char* nameSpace, const char* name);
    // A stored script by declared class name (loaded on the way).
    MonoScript* Script(const char* className);
    // Life.Life.<method>(arguments); the exception (if any) goes to *exception, else it is expected
    // not to throw.
    MonoObject* Call(const char* method, std::vector<void*> arguments, MonoObject** exception = nullptr);
    bool CallBool(const char* method, std::vector<void*> arguments);
    std::string CallString(const char* method, std::vector<void*> arguments);
    // Advances the clock and runs the delayed calls of one frame pass.
    void RunFrame(double seconds);

    TestDataFolder data;
    MonoManager* manager = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    // Scripts the tests store by default.
    std::vector<std::string> storedClassNames = {"PlainStart", "Settings", "CoroutineStart"};

private:
    Object* m_SavedTime = nullptr;
    Object* m_SavedCalls = nullptr;
};

// The live script behaviours without a game object: the engine halves of scriptable objects. The
// fixture deletes them.
std::vector<MonoBehaviour*> GetLiveScriptableObjects();
