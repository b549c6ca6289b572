// The reverb zone, filter and microphone script calls from real C#: each family once on real
// components and record devices, the setters storing without clamping, and a destroyed filter
// raising the null-reference exception.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Audio/AudioTestSupport.h"
#include "Audio/ScopedAudioManager.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"

namespace
{
// Drives C# probe methods against native audio components and compares the text each one returns.
// Two namespace-scope initializers set up the audio module and component classes before any test
// runs. The fixture then installs two fake record devices and an audio manager, adds components to
// one holder object, and passes their managed wrappers to the probe. Teardown runs in the reverse
// order: holder, manager, devices.
const bool s_AudioModule = AddBehaviourTestModule(&RegisterModule_Audio);
// The && chain short-circuits, so a false result from one call leaves the later classes
// unprocessed.
const bool s_RealAudioClasses = SkipComponentStandIn(ClassID_AudioBehaviour) && SkipComponentStandIn(ClassID_AudioSource) &&
                                SkipComponentStandIn(ClassID_AudioListener) &&
                                SkipComponentStandIn(ClassID_AudioLowPassFilter) &&
                                SkipComponentStandIn(ClassID_AudioEchoFilter);

std::string Result(MonoObject* result)
{
    // A null result becomes "<null>", so it shows up as a readable mismatch in the string
    // comparison. A non-null result must be a managed string, because the cast is unchecked.
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

FMOD_RECORDDEVICE Device(const char* name, int low, int high)
{
    FMOD_RECORDDEVICE device{};
    std::snprintf(device.name, sizeof(device.name), "%s", name);
    device.caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16;
    device.minFrequency = low;
    device.maxFrequency = high;
    return device;
}

class AudioEffectScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // Both devices share a name but differ in frequency range, so a result shows which entry
        // was used.
        const FMOD_RECORDDEVICE devices[2] = {Device("Mic", 8000, 48000), Device("Mic", 11025, 96000)};
        FMOD_SetRecordDevices(devices, 2);
        m_Manager = std::make_unique<ScopedAudioManager>();
    }
    void TearDown() override
    {
        // Non-null only when a test ended before destroying the holder itself.
        if (m_Holder != nullptr)
            DestroyGameObject(m_Holder);
        m_Manager.reset();
        FMOD_SetRecordDevices(nullptr, 0);
        BehaviourTest::TearDown();
    }
    // m_Holder must be set first. EXPECT is used because ASSERT can't return from a non-void
    // function; a failed add yields null.
    template<class T>
    MonoObject* Add()
    {
        Component* component = AddComponent(*m_Holder, T::GetClassIDStatic());
        EXPECT_NE(nullptr, component);
        return component != nullptr ? GetScriptingWrapperForInstanceID(component->GetInstanceID()) : nullptr;
    }
    std::string Call(const char* method, MonoObject* argument)
    {
        void* arguments[] = {argument};
        return Result(CallStatic("AudioEffectProbe", method, arguments));
    }

    ScopedAudioDevices m_Devices;
    std::unique_ptr<ScopedAudioManager> m_Manager;
    GameObject* m_Holder = nullptr;
};
} // namespace

TEST_F(AudioEffectScripts, EveryFamilyReachesItsComponent)
{
    m_Holder = NewGameObject("speaker");
    ASSERT_NE(nullptr, AddComponent(*m_Holder, ClassID_AudioSource));
    MonoObject* echo = Add<AudioEchoFilter>();
    EXPECT_EQ("1234 0.25 1 0.5", Call("Echo", echo));
    // Reads the native component directly: the 1234 in the probe's text must also be the stored
    // delay.
    EXPECT_EQ(1234u, m_Holder->QueryComponent<AudioEchoFilter>()->GetDelay());
    EXPECT_EQ("20 5000", Call("LowPass", Add<AudioLowPassFilter>()));
    EXPECT_EQ("0 12 0.03", Call("Chorus", Add<AudioChorusFilter>()));
    EXPECT_EQ("Generic -1000 1.49", Call("Reverb", Add<AudioReverbFilter>()));
    EXPECT_EQ("0 0 Off -10000", Call("Zone", Add<AudioReverbZone>()));

    MonoObject* result = CallStatic("AudioEffectProbe", "Mic");
    // 11025 and 96000 are the second device's limits; the first would give 8000 and 48000.
    EXPECT_EQ("2 Mic|Mic 1 11025 96000 True True False 0 False True", Result(result));
    // The clip the script started, named "Microphone".
    dynamic_array<Object*> clips(kMemTempAlloc);
    // The holder doesn't own this clip, so it is deleted separately. The search finishes before
    // the loop starts deleting.
    Object::FindObjectsOfType(ClassID_AudioClip, &clips, false);
    for (Object* clip : clips)
        if (std::string(static_cast<AudioClip*>(clip)->GetName()) == "Microphone")
            DeleteObjectInternal(clip);

    DestroyGameObject(m_Holder);
    // Cleared so TearDown doesn't destroy the holder a second time.
    m_Holder = nullptr;
    // The managed wrapper in echo is still held here, although its native filter went with the
    // holder.
    EXPECT_EQ("null:", Call("Dead", echo));
}
