#include "Runtime/Mono/ScriptUpdateBatch.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/reflection.h>

#include <algorithm>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

ScriptUpdateBatch::~ScriptUpdateBatch()
{
    FreeBinders();
    if (m_BufferHandle != 0)
        ScriptingGCHandleFree(m_BufferHandle);
}

void ScriptUpdateBatch::FreeBinders()
{
    for (auto& entry : m_Binders)
    {
        if (entry.second.handle != 0)
            ScriptingGCHandleFree(entry.second.handle);
    }
    m_Binders.clear();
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
    m_MakeBinder = nullptr;
    m_BindWithThunk = nullptr;
    FreeBinders();
    MonoClass* dispatcher = mono_class_from_name(engine, "KavraEngine", "ScriptUpdateDispatcher");
    MonoClass* action = mono_class_from_name(mono_get_corlib(), "System", "Action");
    if (dispatcher == nullptr || action == nullptr)
        return false;
    m_Run = mono_class_get_method_from_name(dispatcher, "Run", 4);
    m_Bind = mono_class_get_method_from_name(dispatcher, "Bind", 2);
    m_MakeBinder = mono_class_get_method_from_name(dispatcher, "MakeBinder", 1);
    if (MonoMethod* bindWith = mono_class_get_method_from_name(dispatcher, "BindWith", 2))
        m_BindWithThunk = reinterpret_cast<BindWithThunk>(mono_method_get_unmanaged_thunk(bindWith));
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
    auto known = m_Binders.find(method->method);
    if (known == m_Binders.end())
    {
        Binder made = {nullptr, 0};
        if (m_MakeBinder != nullptr && m_BindWithThunk != nullptr)
        {
            MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method->method, nullptr);
            void* arguments[1] = {info};
            MonoObject* exception = nullptr;
            MonoObject* binder =
                info != nullptr ? mono_runtime_invoke(m_MakeBinder, nullptr, arguments, &exception) : nullptr;
            if (exception == nullptr && binder != nullptr)
                made = {binder, ScriptingGCHandleNew(binder)};
        }
        known = m_Binders.emplace(method->method, made).first;
    }
    if (known->second.binder != nullptr)
    {
        MonoException* exception = nullptr;
        MonoObject* call = m_BindWithThunk(known->second.binder, instance, &exception);
        if (exception == nullptr && call != nullptr)
            return call;
    }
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

namespace
{
// Calls entered together, and how far apart the stages of the asking ahead run.
const int32_t kStep = 16;
const int32_t kStages = 5;

void PrefetchLines(const void* address, size_t bytes)
{
    const char* start = static_cast<const char*>(address);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(start + offset, 1);
}

// The behaviour's game object through a resolved link; null otherwise.
GameObject* PeekGameObject(MonoBehaviour& owner)
{
    TaggedObjectPtr<GameObject>& link = owner.GetGameObjectLink();
    return link.IsResolved() ? link.Get() : nullptr;
}

// The transform of the behaviour's game object, read only through resolved links; null otherwise.
Transform* PeekTransform(MonoBehaviour& owner)
{
    GameObject* gameObject = PeekGameObject(owner);
    if (gameObject == nullptr)
        return nullptr;
    GameObject::Container& components = gameObject->GetComponentContainerInternal();
    if (components.empty() || components[0].classID != ClassID_Transform || !components[0].component.IsResolved())
        return nullptr;
    return static_cast<Transform*>(components[0].component.Get());
}
}

// The memory a script's Update reads is scattered: its call, its instance, and most often its own
// transform and that transform's wrapper, each found through the one before. Each stage reads what
// earlier stages brought in (the owners are read afresh, since a call that ran may have cancelled
// others) and asks for the next level, so the misses of many calls overlap.
void ScriptUpdateBatch::Prefetch(int32_t from, int32_t to, int32_t stage) const
{
    from = std::max<int32_t>(from, 0);
    to = std::min(to, m_Count);
    for (int32_t slot = from; slot < to; ++slot)
    {
        MonoBehaviour* owner = m_Owners[(size_t)slot];
        if (owner == nullptr)
            continue;
        switch (stage)
        {
        case 0:
            PrefetchLines(GetScriptingArrayElementPtr(m_Buffer, slot)[0], 128);
            __builtin_prefetch(owner);
            break;
        case 1:
            PrefetchLines(owner->GetInstance(), 128);
            if (GameObject* gameObject = PeekGameObject(*owner))
            {
                // The list's pointer and its size may lie on two lines.
                GameObject::Container* components = &gameObject->GetComponentContainerInternal();
                __builtin_prefetch(components);
                __builtin_prefetch(reinterpret_cast<const char*>(components + 1) - 1);
            }
            break;
        case 2:
            if (GameObject* gameObject = PeekGameObject(*owner))
            {
                GameObject::Container& components = gameObject->GetComponentContainerInternal();
                if (!components.empty())
                    __builtin_prefetch(components.data());
            }
            break;
        case 3:
            if (Transform* transform = PeekTransform(*owner))
                PrefetchLines(transform, sizeof(Transform));
            break;
        default:
            if (Transform* transform = PeekTransform(*owner))
                PrefetchLines(transform->GetCachedScriptingObject(), 64);
            break;
        }
    }
}

int32_t ScriptUpdateBatch::RunFrom(int32_t start, int32_t count, MonoObject** error, MonoException** exception)
{
    // The first steps' stages before their calls: stage s of a step runs (kStages - s) steps ahead.
    for (int32_t stage = 0; stage < kStages; ++stage)
        for (int32_t ahead = stage; ahead < kStages; ++ahead)
            Prefetch(start + (kStages - 1 - ahead) * kStep, start + (kStages - ahead) * kStep, stage);
    for (int32_t at = start; at < count; at += kStep)
    {
        const int32_t end = std::min(at + kStep, count);
        const int32_t stopped = m_RunThunk(m_Buffer, at, end, error, exception);
        if (*exception != nullptr || stopped < end)
            return stopped;
        // The next step's calls have had every stage; each later step moves one stage on.
        for (int32_t stage = 0; stage < kStages; ++stage)
        {
            const int32_t first = end + (kStages - 1 - stage) * kStep;
            Prefetch(first, first + kStep, stage);
        }
    }
    return count;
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
        const int32_t at = RunFrom(start, count, &error, &exception);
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
