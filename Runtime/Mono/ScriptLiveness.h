#pragma once
// Which engine objects the managed heap keeps alive: the engine objects whose wrappers the statics
// of the script assemblies reach, or the fields of script instances and their running coroutines.
// The asset unloader adds them to its roots. A thin layer over the runtime's liveness walk
// (MonoKavraExtensions.h), which holds everything it reads by pinned GC handles.
#include <cstdint>

struct MonoKavraLivenessState;
class MonoBehaviour;

class ScriptLivenessCalculation
{
public:
    // Called with the instance ID of every engine object whose wrapper the walk reaches.
    typedef void ReachFunction(int32_t instanceID, void* userData);

    ScriptLivenessCalculation() {}
    ~ScriptLivenessCalculation() { End(); }
    ScriptLivenessCalculation(const ScriptLivenessCalculation&) = delete;
    ScriptLivenessCalculation& operator=(const ScriptLivenessCalculation&) = delete;

    // False (nothing happens later) when no script runtime runs or its engine classes are missing.
    // Main thread. capacity: the number of engine objects that may be reported.
    bool Begin(int32_t capacity, ReachFunction* reach, void* userData);
    bool IsActive() const { return m_State != nullptr; }
    // The statics of the loaded script assemblies.
    void FromStatics();
    // The behaviour's script instance (none without script) and its coroutines' enumerators.
    void FromBehaviour(MonoBehaviour& behaviour);
    // Whether the walk could not finish (out of memory): reports are then incomplete.
    bool Failed() const { return m_Failed; }
    void End();

private:
    static void Reported(void** objects, int count, void* userData);

    MonoKavraLivenessState* m_State = nullptr;
    ReachFunction* m_Reach = nullptr;
    void* m_UserData = nullptr;
    bool m_Failed = false;
};
