#pragma once
// A script audio filter: the kit DSP unit whose read callback hands each audio block to the
// behaviour's "OnAudioFilterRead" as a float array, on the kit's mixer thread. The arrays are made
// once per block size and pinned, so a block costs two copies and one managed call.
#include <atomic>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "AudioKit/AudioKit.h"
#include "Runtime/Mono/ScriptComponentServices.h"

class MonoBehaviour;
class AudioSource;

class ScriptAudioFilterUnit : public ScriptAudioFilter
{
public:
    explicit ScriptAudioFilterUnit(MonoBehaviour& behaviour);

    void* GetDSP() override { return m_DSP; }
    void SetBypass(bool bypass) override;
    void Release() override;

    FMOD::DSP* GetOrCreateDSP();
    void CreateDSP();
    // Waits until the mixer is outside the read callback, then releases the unit.
    void ReleaseDSP();
    bool IsBusy() const { return m_Busy.load(); }
    MonoBehaviour& GetBehaviour() const { return m_Behaviour; }
    // The source that plays this unit as its sound, or null.
    void SetOwner(AudioSource* owner) { m_Owner = owner; }
    AudioSource* GetOwner() const { return m_Owner; }

private:
    ~ScriptAudioFilterUnit() override;
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer, unsigned int length,
                                    int inChannels, int outChannels);

    MonoDomain* m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour& m_Behaviour;
    AudioSource* m_Owner = nullptr;
    std::atomic<bool> m_Busy{false};
};

// Every live unit drops its DSP before the kit closes, and makes it again (bypassed while the
// behaviour is disabled) after the kit started again.
void ReleaseAllScriptFilterDSPs();
void RecreateAllScriptFilterDSPs();

// The filter arrays handed to scripts, one pinned System.Single[] per block size; freed with the
// audio system.
void ReleaseScriptAudioBuffers();
// The pinned System.Single[] of count floats through which the calling thread hands samples to a
// script clip's reader.
MonoArray* GetScriptPCMReaderArray(uint32_t count);
// Installs the script runtime's audio services (MonoBehaviour makes its filters through them).
void InstallScriptAudioServices();
