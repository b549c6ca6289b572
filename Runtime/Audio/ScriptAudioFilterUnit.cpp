#include "Runtime/Audio/ScriptAudioFilterUnit.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"

namespace
{
struct FilterArray
{
    uint32_t count;
    uint32_t handle;
    MonoArray* array;
    // Each thread fills its own arrays (the mixer's filters, the stream thread's clip readers and
    // the main thread's sample reads may run at once).
    ThreadID thread;
};

// Made and destroyed on the main thread only.
std::vector<ScriptAudioFilterUnit*> s_Units;

std::mutex s_ArraysMutex;
std::vector<FilterArray> s_FilterArrays;

// The pinned array of exactly count floats for the calling thread, made on first use of that size.
MonoArray* GetFilterArray(uint32_t count)
{
    std::lock_guard<std::mutex> lock(s_ArraysMutex);
    const ThreadID thread = Thread::GetCurrentThreadID();
    for (const FilterArray& entry : s_FilterArrays)
        if (entry.count == count && pthread_equal(entry.thread, thread) != 0)
            return entry.array;
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(domain, mono_get_single_class(), count);
    if (array == nullptr)
        return nullptr;
    s_FilterArrays.push_back({count, mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1), array, thread});
    return array;
}

class AudioScriptServices : public ScriptAudioServices
{
public:
    ScriptAudioFilter* CreateScriptFilter(MonoBehaviour& behaviour) override
    {
        return new ScriptAudioFilterUnit(behaviour);
    }
};
} // namespace

MonoArray* GetScriptPCMReaderArray(uint32_t count)
{
    return GetFilterArray(count);
}

void ReleaseScriptAudioBuffers()
{
    std::lock_guard<std::mutex> lock(s_ArraysMutex);
    for (const FilterArray& entry : s_FilterArrays)
        mono_gchandle_free(entry.handle);
    s_FilterArrays.clear();
}

void InstallScriptAudioServices()
{
    static AudioScriptServices s_Services;
    SetScriptAudioServices(&s_Services);
}

void ReleaseAllScriptFilterDSPs()
{
    for (ScriptAudioFilterUnit* unit : s_Units)
        unit->ReleaseDSP();
}

void RecreateAllScriptFilterDSPs()
{
    for (ScriptAudioFilterUnit* unit : s_Units)
        if (FMOD::DSP* dsp = unit->GetOrCreateDSP())
            dsp->setBypass(!unit->GetBehaviour().GetEnabled());
}

ScriptAudioFilterUnit::ScriptAudioFilterUnit(MonoBehaviour& behaviour) : m_Behaviour(behaviour)
{
    s_Units.push_back(this);
    CreateDSP();
}

ScriptAudioFilterUnit::~ScriptAudioFilterUnit()
{
    ReleaseDSP();
    s_Units.erase(std::remove(s_Units.begin(), s_Units.end(), this), s_Units.end());
}

void ScriptAudioFilterUnit::Release()
{
    delete this;
}

void ScriptAudioFilterUnit::SetBypass(bool bypass)
{
    if (m_DSP != nullptr)
        m_DSP->setBypass(bypass);
}

void ScriptAudioFilterUnit::CreateDSP()
{
    m_Domain = mono_domain_get();
    AudioManager* manager = GetAudioManagerPtr();
    if (m_DSP != nullptr || manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    FMOD_DSP_DESCRIPTION description{};
    description.read = &ReadCallback;
    description.userdata = this;
    const FMOD_RESULT result = manager->GetKitSystem()->createDSP(&description, &m_DSP);
    if (result != FMOD_OK)
    {
        ErrorString(FMOD_ErrorString(result));
        m_DSP = nullptr;
        return;
    }
    // A disabled behaviour's unit passes its blocks by until it is enabled.
    m_DSP->setBypass(!m_Behaviour.GetEnabled());
}

FMOD::DSP* ScriptAudioFilterUnit::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void ScriptAudioFilterUnit::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    if (m_Owner != nullptr)
    {
        m_Owner->ForgetCustomHeadDSP(m_DSP);
        m_Owner = nullptr;
    }
    // The kit's release waits for a read callback in progress, so the unit is never run afterwards.
    const FMOD_RESULT result = m_DSP->release();
    if (result != FMOD_OK)
        ErrorString(FMOD_ErrorString(result));
    m_DSP = nullptr;
}

FMOD_RESULT ScriptAudioFilterUnit::ReadCallback(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer,
                                                unsigned int length, int inChannels, int outChannels)
{
    ScriptAudioFilterUnit* filter = state != nullptr ? static_cast<ScriptAudioFilterUnit*>(state->plugindata) : nullptr;
    const size_t count = (size_t)length * (size_t)inChannels;
    // Blocks are copied through unchanged unless the script processes them.
    std::memcpy(outBuffer, inBuffer, count * sizeof(float));
    if (filter == nullptr || !filter->m_Behaviour.GetEnabled() || inChannels != outChannels)
        return FMOD_OK;
    filter->m_Busy = true;
    // The mixer thread joins the runtime once and stays until it ends: attaching and detaching it
    // for every block left the collector of a later level load waiting on it forever.
    if (ScriptingAttachCurrentThreadUntilExit(filter->m_Domain))
    {
        MonoArray* array = GetFilterArray((uint32_t)count);
        MonoObject* instance = filter->m_Behaviour.GetInstance();
        ScriptMethod* method = filter->m_Behaviour.GetMethod(kScriptSlotAudioFilterRead);
        if (array != nullptr && instance != nullptr && method != nullptr)
        {
            float* data = mono_array_addr(array, float, 0);
            std::memcpy(data, inBuffer, count * sizeof(float));
            ManagedInvocation invocation(method);
            invocation.target = instance;
            invocation.context = filter->m_Behaviour.GetInstanceID();
            invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(array));
            invocation.arguments.AddInt(inChannels);
            MonoObject* exception = nullptr;
            invocation.Invoke(&exception);
            if (exception == nullptr)
                std::memcpy(outBuffer, data, count * sizeof(float));
        }
        ScriptingRestUntilNextCall();
    }
    filter->m_Busy = false;
    return FMOD_OK;
}
