/*
 * Connects the audio code to the rest of the player through AudioModuleInterface.
 * RegisterModule_Audio queues the class and script-call registrations, installs the script audio
 * services and hands over a single AudioModule. From then on, calls for pause, updates and
 * settings go to the audio manager, and movie calls go to the static functions of
 * VideoFrameTexture. The module also turns downloads into clips and movie textures, and passes
 * script filters and their DSP units between the script side and the kit. It holds no state of its
 * own.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptAudioFilterUnit.h"
#include "Runtime/Audio/VideoFrameTexture.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// Looks the manager up on every call instead of keeping a pointer, because the module lives for
// the whole process while a manager may not be loaded. Without one, pause, both updates and
// ApplyAudioSettings do nothing.
class AudioModule : public AudioModuleInterface
{
public:
    void SetPause(bool paused) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(paused);
    }
    void FixedUpdate() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    }
    void Update() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->Update();
    }
    void ResetMovies() override { VideoFrameTexture::StopAll(); }
    void UpdateMovies() override { VideoFrameTexture::UpdateAll(); }
    void PauseMovies() override { VideoFrameTexture::PauseAll(); }
    // The new object gets its instance ID and Reset before the download is attached. Unlike the
    // clip functions below, this one has no failure path and always returns the movie.
    Object* CreateMovieTexture(WWW& download) override
    {
        MovieTexture* movie = static_cast<MovieTexture*>(
            Object::AllocateAndAssignInstanceID(MovieTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        movie->Reset();
        movie->AttachDownload(&download);
        return movie;
    }
    Object* CreateAudioClipFromDownload(WWW& download, bool is3D, bool stream, int32_t audioType) override
    {
        AudioClip* clip = static_cast<AudioClip*>(
            Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
        clip->Reset();
        // InitFromWWW isn't given is3D, so the flag is put on the clip beforehand.
        clip->Set3D(is3D);
        if (!clip->InitFromWWW(&download, stream, audioType))
        {
            // The clip already has an instance ID, so a failed one is deleted as an object and not
            // merely dropped; the caller sees null.
            DeleteObjectInternal(clip);
            return nullptr;
        }
        return clip;
    }
    // Takes no type argument: the bytes are always handed over as Ogg Vorbis, kept compressed in
    // memory, with 16-bit PCM as the sample format. Other kinds of audio go through
    // CreateAudioClipFromDownload, which passes the caller's type on.
    Object* CreateAudioClipFromData(WWW& download) override
    {
        AudioClip* clip = static_cast<AudioClip*>(
            Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
        clip->Reset();
        // Names the clip after the last part of the address, so one ending in music/theme.ogg
        // gives "theme.ogg".
        clip->SetName(GetLastPathNameComponent(download.GetUrl()).c_str());
        if (!clip->InitFromData(download.GetData(), (uint32_t)download.GetSize(), false, false,
                                AudioClip::kCompressedInMemory, false, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_FORMAT_PCM16))
        {
            DeleteObjectInternal(clip);
            return nullptr;
        }
        return clip;
    }
    bool IsSupportedAudioType(const char* extension) override
    {
        // A null extension counts as unsupported and never reaches AudioClip.
        return extension != nullptr && AudioClip::IsSupportedAudioExtension(extension);
    }
    // The script runtime's audio services make the same units.
    FMOD::DSP* GetOrCreateScriptFilterDSP(ScriptAudioFilter* filter) override
    {
        // The cast is unchecked, so each filter passed in must really be a ScriptAudioFilterUnit,
        // as those from CreateScriptFilter are. May create the DSP, unlike GetScriptFilterDSP,
        // which only reads the one the filter holds.
        return filter != nullptr ? static_cast<ScriptAudioFilterUnit*>(filter)->GetOrCreateDSP() : nullptr;
    }
    ScriptAudioFilter* CreateScriptFilter(MonoBehaviour& behaviour) override
    {
        // The module keeps no pointer to the unit, so its lifetime is up to the caller.
        return new ScriptAudioFilterUnit(behaviour);
    }
    FMOD::DSP* GetScriptFilterDSP(ScriptAudioFilter* filter) override
    {
        return filter != nullptr ? static_cast<FMOD::DSP*>(filter->GetDSP()) : nullptr;
    }
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass) override
    {
        // A null DSP is ignored, so the result of GetScriptFilterDSP can be passed straight in
        // even when the filter has none.
        if (dsp != nullptr)
            dsp->setBypass(bypass);
    }
    void ApplyAudioSettings(int32_t mode) override
    {
        // Settings take effect by running the manager's PostLoad again with the given mode.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->PostLoad(mode);
    }
};

// Passed as a callback to AddModuleClassRegistration. A new audio class needs its own line here;
// AudioListener and AudioSource also pass an InitializeClass function, the others pass null.
void RegisterAudioClasses()
{
    Object::RegisterClassCallbacks(ClassID_AudioManager, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioClip, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioBehaviour, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioListener, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioSource, &AudioSource::RegisterClass, &AudioSource::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioFilter, &AudioFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioReverbFilter, &AudioReverbFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioHighPassFilter, &AudioHighPassFilter::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioChorusFilter, &AudioChorusFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioReverbZone, &AudioReverbZone::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioEchoFilter, &AudioEchoFilter::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioLowPassFilter, &AudioLowPassFilter::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_MovieTexture, &MovieTexture::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_AudioDistortionFilter, &AudioDistortionFilter::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
} // namespace

// These declarations must stay outside the unnamed namespace; inside it they would name different
// functions, local to this source.
void RegisterAudioBindings();
void RegisterAudioEffectBindings();
void RegisterMovieTextureBindings();

// May be called repeatedly. Only the three script-call registrations are guarded by the flag; the
// class registration, the script services and SetAudioInterface run each time.
void RegisterModule_Audio()
{
    AddModuleClassRegistration(&RegisterAudioClasses);
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterAudioBindings);
        AddModuleICallRegistration(&RegisterAudioEffectBindings);
        AddModuleICallRegistration(&RegisterMovieTextureBindings);
    }
    s_CallsAdded = true;
    InstallScriptAudioServices();
    // One object for the whole process, however often the module is registered.
    static AudioModule* s_Module = new AudioModule();
    // Each call passes the same pointer. The module is never deleted, so it stays valid for
    // callers that run late in shutdown.
    SetAudioInterface(s_Module);
}
