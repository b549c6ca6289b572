#include "Runtime/Mono/ScriptUpdateBatch.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"

ScriptUpdateBatch::~ScriptUpdateBatch()
{
    if (m_BufferHandle != 0)
        ScriptingGCHandleFree(m_BufferHandle);
}

bool ScriptUpdateBatch::Resolve()
{
    MonoImage* engine = GetEngineAssemblyImage();
    if (engine == nullptr)
        return false;
    if (engine == m_Image)
        return m_RunThunk != nullptr && m_Buffer != nullptr;
    m_Image = engine;
    m_Run = nullptr;
    m_RunThunk = nullptr;
    m_Bind = nullptr;
    MonoClass* dispatcher = mono_class_from_name(engine, "KavraEngine", "ScriptUpdateDispatcher");
    MonoClass* action = mono_class_from_name(mono_get_corlib(), "System", "Action");
    if (dispatcher == nullptr || action == nullptr)
        return false;
    m_Run = mono_class_get_method_from_name(dispatcher, "Run", 4);
    m_Bind = mono_class_get_method_from_name(dispatcher, "Bind", 2);
    // Entered through its native entry point: no argument boxing, no boxed result per run.
    m_RunThunk = m_Run != nullptr ? reinterpret_cast<RunThunk>(mono_method_get_unmanaged_thunk(m_Run)) : nullptr;
    if (m_Buffer == nullptr)
    {
        m_Buffer = mono_array_new(mono_domain_get(), action, kCapacity);
        m_BufferHandle = ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(m_Buffer));
        m_Owners.resize_initialized(kCapacity, nullptr);
    }
    return m_RunThunk != nullptr && m_Bind != nullptr && m_Buffer != nullptr;
}

MonoObject* ScriptUpdateBatch::Bind(MonoObject* instance, ScriptMethod* method)
{
    if (!Resolve())
        return nullptr;
    MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method->method, nullptr);
    void* arguments[2] = {instance, info};
    MonoObject* exception = nullptr;
    MonoObject* call = mono_runtime_invoke(m_Bind, nullptr, arguments, &exception);
    return exception == nullptr ? call : nullptr;
}

bool ScriptUpdateBatch::Defer(Behaviour& behaviour, int32_t kind)
{
    if (m_Flushing || behaviour.GetClassID() != ClassID_MonoBehaviour)
        return false;
    return static_cast<MonoBehaviour&>(behaviour).DeferUpdate(kind, *this);
}

int32_t ScriptUpdateBatch::Append(MonoBehaviour& owner, MonoObject* call)
{
    // Checked when a batch begins: the assemblies cannot reload while calls wait in it.
    if (m_Count == 0 && !Resolve())
        return -1;
    if (m_Count == kCapacity)
    {
        Flush();
        if (!Resolve())
            return -1;
    }
    const int32_t slot = m_Count++;
    // No write barrier: the buffer and every call in it are pinned and held by strong handles (the
    // owner's), so the collector neither moves nor frees what an entry names; an owner that lets its
    // call go cancels its entry first.
    GetScriptingArrayElementPtr(m_Buffer, slot)[0] = call;
    m_Owners[(size_t)slot] = &owner;
    return slot;
}

void ScriptUpdateBatch::Cancel(int32_t slot)
{
    if (slot < 0 || slot >= m_Count)
        return;
    GetScriptingArrayElementPtr(m_Buffer, slot)[0] = nullptr;
    m_Owners[(size_t)slot] = nullptr;
}

void ScriptUpdateBatch::Flush()
{
    if (m_Count == 0 || m_Flushing)
        return;
    m_Flushing = true;
    int32_t start = 0;
    int32_t count = m_Count;
    while (start < count)
    {
        MonoObject* error = nullptr;
        MonoException* exception = nullptr;
        const int32_t at = m_RunThunk(m_Buffer, start, count, &error, &exception);
        if (exception != nullptr)
        {
            LogScriptingException(reinterpret_cast<MonoObject*>(exception), 0, "");
            for (int32_t i = start; i < count; ++i)
                GetScriptingArrayElementPtr(m_Buffer, i)[0] = nullptr;
            break;
        }
        if (at >= count)
            break;
        // The script's own exception: logged with its behaviour (gone when the script destroyed it).
        MonoBehaviour* owner = m_Owners[(size_t)at];
        LogScriptingException(error, owner != nullptr ? owner->GetInstanceID() : 0, "");
        start = at + 1;
    }
    // Every entry is empty again (emptied as it ran, or cancelled); the owners' slots expire with
    // the generation.
    m_Count = 0;
    ++m_Generation;
    m_Flushing = false;
}

ScriptUpdateBatch& GetScriptUpdateBatch()
{
    static ScriptUpdateBatch* const s_Batch = new ScriptUpdateBatch();
    return *s_Batch;
}
