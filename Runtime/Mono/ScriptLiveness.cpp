#include "Runtime/Mono/ScriptLiveness.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoKavraExtensions.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"

bool ScriptLivenessCalculation::Begin(int32_t capacity, ReachFunction* reach, void* userData)
{
    End();
    m_Failed = false;
    if (!IsScriptRuntimeInitialized() || reach == nullptr)
        return false;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->engineObject == nullptr)
        return false;
    m_Reach = reach;
    m_UserData = userData;
    m_State = mono_kavra_liveness_calculation_begin(
        common->engineObject, capacity,
        [](MonoObject** objects, int count, void* self) { Reported(reinterpret_cast<void**>(objects), count, self); },
        this);
    return m_State != nullptr;
}

void ScriptLivenessCalculation::Reported(void** objects, int count, void* userData)
{
    ScriptLivenessCalculation& self = *static_cast<ScriptLivenessCalculation*>(userData);
    for (int i = 0; i < count; ++i)
    {
        // The instance ID, not the cached pointer: a wrapper whose object was unloaded still names
        // the ID it can be loaded again under, and the unloader tracks IDs only.
        const int32_t instanceID = GetInstanceIDFromManagedWrapper(static_cast<MonoObject*>(objects[i]));
        if (instanceID != 0)
            self.m_Reach(instanceID, self.m_UserData);
    }
}

void ScriptLivenessCalculation::FromStatics()
{
    if (m_State != nullptr)
        mono_kavra_liveness_calculation_from_statics(m_State);
}

void ScriptLivenessCalculation::FromBehaviour(MonoBehaviour& behaviour)
{
    if (m_State == nullptr)
        return;
    // Each pointer is pinned by its owner's handle (the behaviour's link, the coroutine's record)
    // and handed over before anything can run managed code.
    mono_kavra_liveness_calculation_from_root(GetOrCreateScriptingWrapper(&behaviour), m_State);
    CoroutineList& coroutines = behaviour.GetCoroutines();
    for (Coroutine* coroutine = coroutines.Oldest(); coroutine != nullptr; coroutine = coroutines.Newer(*coroutine))
        mono_kavra_liveness_calculation_from_root(coroutine->enumerator, m_State);
}

void ScriptLivenessCalculation::End()
{
    if (m_State == nullptr)
        return;
    m_Failed = mono_kavra_liveness_calculation_failed(m_State) != 0;
    mono_kavra_liveness_calculation_end(m_State);
    m_State = nullptr;
}
