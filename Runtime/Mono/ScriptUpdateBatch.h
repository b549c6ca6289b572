#pragma once
// Script updates in runs: the update lists hand the calls of consecutive script behaviours to this
// batch, which enters managed code once per run (KavraEngine.ScriptUpdateDispatcher calls each
// script's method through a delegate) instead of once per script. A behaviour that leaves its list,
// loses its instance or is destroyed before its turn has its call cancelled. Main thread only.
#include <cstdint>
#include <unordered_map>

#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/BehaviourUpdateList.h"

class MonoBehaviour;
struct ScriptMethod;

class ScriptUpdateBatch : public BehaviourUpdateBatch
{
public:
    ScriptUpdateBatch() : m_Owners(kMemScriptManager) {}
    ~ScriptUpdateBatch() override;

    bool Defer(Behaviour& behaviour, int32_t kind) override;
    void Flush() override;

    // Takes the call (a delegate) in the next slot; its index, or -1 when the batch cannot take it.
    int32_t Append(MonoBehaviour& owner, MonoObject* call);
    // The owner's call will not run.
    void Cancel(int32_t slot);
    // A delegate that calls the method on the instance; null when the engine assembly has no dispatcher.
    // Made by the method's binder, made once and shared by all instances of the script's class.
    MonoObject* Bind(MonoObject* instance, ScriptMethod* method);
    int32_t GetCount() const { return m_Count; }
    // Changes whenever the batch has run: slots of earlier generations are gone.
    uint32_t GetGeneration() const { return m_Generation; }

private:
    // The dispatcher's methods and the call buffer of the current engine assembly; false without them.
    bool Resolve();
    void FreeBinders();

    // Runs the calls of [start, count) from the buffer in steps, asking ahead for what the calls
    // to come will read; the entry of the script's own exception, or count.
    int32_t RunFrom(int32_t start, int32_t count, MonoObject** error, MonoException** exception);
    // One stage of that asking ahead for the waiting calls of [from, to): stage 0 fetches the call
    // and its behaviour, each later stage what the stage before brought in points to.
    void Prefetch(int32_t from, int32_t to, int32_t stage) const;

    // Small enough that a run's behaviours, taken by the tick just before, are still in the caches
    // when their calls come.
    enum { kCapacity = 256 };
    MonoImage* m_Image = nullptr;
    // KavraEngine.ScriptUpdateDispatcher.Run(calls, start, count, out error) and its entry point.
    typedef int32_t (*RunThunk)(MonoArray* calls, int32_t start, int32_t count, MonoObject** error,
                                MonoException** exception);
    MonoMethod* m_Run = nullptr;
    RunThunk m_RunThunk = nullptr;
    MonoMethod* m_Bind = nullptr;
    // MakeBinder(method) and BindWith(binder, target)'s entry point.
    MonoMethod* m_MakeBinder = nullptr;
    typedef MonoObject* (*BindWithThunk)(MonoObject* binder, MonoObject* target, MonoException** exception);
    BindWithThunk m_BindWithThunk = nullptr;
    // The binder of each method bound so far (null: none could be made), held by its handle; of the
    // current engine assembly only (a reloaded assembly's methods may reuse the old ones' addresses).
    struct Binder
    {
        MonoObject* binder;
        uint32_t handle;
    };
    std::unordered_map<MonoMethod*, Binder> m_Binders;
    uint32_t m_BufferHandle = 0;
    // Pinned by the handle.
    MonoArray* m_Buffer = nullptr;
    int32_t m_Count = 0;
    uint32_t m_Generation = 1;
    dynamic_array<MonoBehaviour*> m_Owners;
    bool m_Flushing = false;
};

ScriptUpdateBatch& GetScriptUpdateBatch();
