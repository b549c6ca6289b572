// Clips whose samples come from script callbacks. The kit asks for samples on its stream thread
// (streamed clips) or on the creating thread (samples read whole), so the managed methods and
// domain are looked up once on the main thread and the calls reach the wrapper through its
// cached pointer.
#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/ScriptAudioFilterUnit.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagedObjectHost.h"

bool AudioClip::InitUserClip(const std::string& name, int32_t lengthSamples, int16_t channels, int32_t frequency,
                             bool is3D, bool stream)
{
    ReleaseSounds();
    m_UserClip = true;
    m_UserLengthSamples = lengthSamples;
    m_UserStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = is3D;
    m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    CacheScriptCallbacks();
    m_Sound = CreateSound();
    return true;
}

void AudioClip::CacheScriptCallbacks()
{
    m_ScriptDomain = mono_domain_get();
    if (::GetOrCreateManagedWrapper(*this) == nullptr)
        return;
    ManagedInvocation reader("KavraEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    ManagedInvocation position("KavraEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    m_ReaderMethod = reader.method;
    m_SetPositionMethod = position.method;
}

namespace
{
AudioClip* ClipOfSound(FMOD::Sound* sound)
{
    void* user = nullptr;
    if (sound == nullptr || sound->getUserData(&user) != FMOD_OK)
        return nullptr;
    return static_cast<AudioClip*>(user);
}

// Kit threads join the runtime once and stay until they end, as the mixer thread does for script
// filters: attaching for every block would leave a collector waiting on a thread mid-detach.
bool JoinScripting(void* domain)
{
    return Thread::CurrentThreadIsMainThread() ||
           ScriptingAttachCurrentThreadUntilExit(static_cast<MonoDomain*>(domain));
}

// Between blocks the kit thread waits in native code; the collector must not wait for it.
struct RestAfterCall
{
    ~RestAfterCall() { ScriptingRestUntilNextCall(); }
};
} // namespace

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr || clip->m_ReaderMethod == nullptr || data == nullptr || !JoinScripting(clip->m_ScriptDomain))
        return FMOD_OK;
    RestAfterCall rest;
    MonoObject* wrapper = static_cast<MonoObject*>(clip->GetCachedScriptingObject());
    MonoArray* array = GetScriptPCMReaderArray(length / 4);
    if (wrapper == nullptr || array == nullptr)
        return FMOD_OK;
    ManagedInvocation invocation(clip->m_ReaderMethod);
    invocation.target = wrapper;
    invocation.context = clip->GetInstanceID();
    invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(array));
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    // A reader that throws leaves the kit's buffer as it was.
    if (exception == nullptr)
        std::memcpy(data, mono_array_addr(array, float, 0), length / 4 * 4);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr || clip->m_SetPositionMethod == nullptr || !JoinScripting(clip->m_ScriptDomain))
        return FMOD_OK;
    RestAfterCall rest;
    MonoObject* wrapper = static_cast<MonoObject*>(clip->GetCachedScriptingObject());
    if (wrapper == nullptr)
        return FMOD_OK;
    ManagedInvocation invocation(clip->m_SetPositionMethod);
    invocation.target = wrapper;
    invocation.context = clip->GetInstanceID();
    invocation.arguments.AddInt((int32_t)position);
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return FMOD_OK;
}
