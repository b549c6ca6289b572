// The filter components and reverb zones: stored forms read back through the data writer and the
// asset file manager, the clamps, the parameter push into the kit units, a filter in a playing
// source's chain rendered offline, the reverb presets and a zone's kit reverb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Audio/AudioTestSupport.h"
#include "Audio/ScopedAudioManager.h"
#include "Audio/StoredClip.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace audiotest;

namespace FilterTests
{
// An echo filter as stored: wet before dry.
struct StoredEcho
{
    // A loaded copy that came without a field still has known values to compare with: these match
    // what a fresh echo filter pushes into its unit, 500, 0.5 and 1.0.
    uint8_t enabled = 1;
    uint32_t delay = 500;
    float decay = 0.5f, wet = 1.0f, dry = 1.0f;
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // The pointer stays null, so a filter loaded from this form belongs to no game object.
        PPtr<GameObject> gameObject;
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        // One byte was just written; the padding brings the 32-bit delay back to the alignment the
        // reader expects. Without it, a read by position would take every later field from the
        // wrong offset.
        transfer.Align();
        transfer.Transfer(delay, "m_Delay");
        transfer.Transfer(decay, "m_DecayRatio");
        // Both mixes are floats, so writing them the other way round would still load without an
        // error in a file without type trees, only with the two values exchanged.
        transfer.Transfer(wet, "m_WetMix");
        transfer.Transfer(dry, "m_DryMix");
    }
    // The writer and the tree builder run the same Fields template, so the bytes and the tree that
    // describes them can't drift apart. Only the builder needs a named root node around the
    // fields.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "AudioEchoFilter", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A low-pass filter of a class version, with an extra member per key when asked.
struct StoredLowPass
{
    // The version reaches the file through the type tree alone, since the DirectWriter entry never
    // writes it. A test that depends on an older version must therefore keep type trees switched
    // on, as WriteAndLoad does by default.
    int32_t version = 3;
    float cutoff = 5000.0f, resonance = 1.0f;
    std::vector<Keyframe> keys;
    // Adds four bytes to each stored key, which then takes 20 instead of 16, so a reader can't
    // take the keys as one block of its own layout.
    bool extraKeyMember = false;
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        PPtr<GameObject> gameObject;
        uint8_t enabled = 1;
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(cutoff, "m_CutoffFrequency");
        transfer.Transfer(resonance, "m_LowpassResonanceQ");
        // The curve is nested as curve, vector, array and key. Each BeginTransfer here has its
        // EndTransfer in reverse order, and a missed one would put later fields at the wrong depth
        // of the tree.
        transfer.BeginTransfer("lowpassLevelCustomCurve", "AnimationCurve", &keys, 0);
        // This version belongs to the curve node just opened; it is separate from the filter's own
        // version, which TransferEntry sets on the root.
        transfer.SetVersion(2);
        int32_t count = (int32_t)keys.size();
        transfer.BeginTransfer("m_Curve", "vector", &keys, 1);
        transfer.BeginArrayTransfer("Array", "Array", count, 0);
        for (Keyframe& key : keys)
        {
            transfer.BeginTransfer("data", "Keyframe", &key, 0);
            transfer.Transfer(key.time, "time");
            transfer.Transfer(key.value, "value");
            transfer.Transfer(key.inSlope, "inSlope");
            transfer.Transfer(key.outSlope, "outSlope");
            // The extra member comes last in the key, so the four known members keep their offsets
            // and only the stride from key to key changes.
            if (extraKeyMember)
            {
                int32_t mode = 7;
                transfer.Transfer(mode, "tangentMode");
            }
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        int32_t pre = 2, post = 2;
        transfer.Transfer(pre, "m_PreInfinity", 1);
        transfer.Transfer(post, "m_PostInfinity", 1);
        transfer.EndTransfer();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "AudioLowPassFilter", this, 0);
        transfer.SetVersion(version);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

class AudioFilterTest : public ::testing::Test
{
protected:
    // The tests and helpers use the kit system without asking again, so a fixture without one has
    // to stop here, before the test body runs.
    void SetUp() override { ASSERT_NE(nullptr, m_Manager->GetKitSystem()); }
    // Runs before the fixture's members are destroyed, so filters, zones and sources go while the
    // manager and its kit still exist. The game objects made by the test go first, then the
    // objects loaded from its files.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject, true);
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
    }
    // Writes one object under file ID 1 and reads that same ID back through the asset file
    // manager. The file name takes the number of paths so far, filters0.assets and then
    // filters1.assets, so a second load in one test can't meet the first one's file. The checks
    // are EXPECT because ASSERT can't be used in a function that returns a value; callers test the
    // pointer instead.
    template<class Stored, class T>
    T* WriteAndLoad(Stored& stored, int32_t classID, bool typeTrees = true)
    {
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        const std::string path = m_Data.Path("filters" + std::to_string(m_Paths.size()) + ".assets");
        EXPECT_TRUE(writer.AddObject(1, classID, stored));
        EXPECT_TRUE(writer.WriteToFile(path));
        // Recorded before the read, so TearDown unloads the file's objects even when the caller's
        // assertion ends the test early.
        m_Paths.push_back(path);
        return ReadBack<T>(m_Data, path, 1);
    }
    GameObject& NewGameObject()
    {
        // The vector holds pointers, so the reference returned below stays good when later calls
        // make the vector grow.
        m_GameObjects.push_back(CreateGameObject("Filtered", "Transform", (const char*)nullptr));
        return *m_GameObjects.back();
    }
    // The class ID comes from T itself, which is what makes the static_cast valid. A null from
    // AddComponent passes through as null, so callers check the result before they use it.
    template<class T>
    T* Add(GameObject& gameObject)
    {
        return static_cast<T*>(AddComponent(gameObject, T::GetClassIDStatic()));
    }
    static float Parameter(FMOD::DSP* dsp, int index)
    {
        // NaN equals nothing, not even itself, so a read that leaves the value unwritten can't
        // pass a later comparison by chance.
        float value = NAN;
        EXPECT_EQ(FMOD_OK, dsp->getParameter(index, &value));
        return value;
    }
    // A loaded mono clip of pcm at 48 kHz.
    AudioClip* LoadClip(const std::vector<int16_t>& pcm)
    {
        // The samples go in as a WAV at kRate and the clip is marked as not 3D, so the tests can
        // compare rendered output directly with pcm / 32768 and need no distance or pan in their
        // sums.
        StoredClip stored;
        stored.is3D = false;
        stored.data = WavOf(pcm, 1, kRate);
        return WriteAndLoad<StoredClip, AudioClip>(stored, ClassID_AudioClip);
    }
    std::vector<float> Render(unsigned frames)
    {
        FMOD::System* kit = m_Manager->GetKitSystem();
        // Old output is dropped first, so index 0 of the result is the first frame mixed by this
        // call.
        kit->clearOutputBuffer();
        kit->mixFrames(frames);
        const float* out = nullptr;
        unsigned count = 0;
        kit->getOutputBuffer(&out, &count);
        // The count is in frames and the buffer is interleaved stereo, so left samples sit at even
        // indices. They are copied out because the buffer belongs to the kit and the next call
        // clears it.
        std::vector<float> left(count);
        for (unsigned i = 0; i < count; ++i)
            left[i] = out[i * 2];
        return left;
    }

    // The order of these members matters. The devices must be set up before the manager opens the
    // kit on them, and as members are destroyed in reverse, the manager closes before the devices
    // are put back.
    ScopedAudioDevices m_Devices;
    ScopedAudioManager m_Manager;
    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(AudioFilterTest, StoredEchoIsReadWetBeforeDryAndClampedOnLoad)
{
    struct Case
    {
        uint32_t delay, expected;
    };
    // The limits are 10 and 5000. The last value has its top bit set: taken as signed it is
    // negative and ends at 10, whereas an unsigned comparison would end at 5000. Each case is
    // loaded with type trees, where fields are matched by name, and without, where only their
    // order counts.
    for (const Case& c : {Case{3, 10}, Case{9000, 5000}, Case{1234, 1234}, Case{0x80000000u, 10}})
        for (bool typeTrees : {true, false})
        {
            LogCapture log(LogCapture::kQuietConsole);
            StoredEcho stored;
            stored.delay = c.delay;
            // Above the upper limit of the ratio, so 1.0 is expected after the load.
            stored.decay = 1.5f;
            // The two mixes differ from each other and from their defaults, so an exchanged or
            // skipped field shows up in the comparisons below.
            stored.wet = 0.25f;
            stored.dry = 0.75f;
            AudioEchoFilter* echo = WriteAndLoad<StoredEcho, AudioEchoFilter>(stored, ClassID_AudioEchoFilter, typeTrees);
            ASSERT_NE(nullptr, echo);
            EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
            EXPECT_EQ(c.expected, echo->GetDelay()) << c.delay;
            EXPECT_FLOAT_EQ(1.0f, echo->GetDecayRatio());
            EXPECT_FLOAT_EQ(0.25f, echo->GetWetMix());
            EXPECT_FLOAT_EQ(0.75f, echo->GetDryMix());
        }
}

TEST_F(AudioFilterTest, NewFiltersPushTheirDefaultsIntoTheirUnits)
{
    GameObject& gameObject = NewGameObject();
    // Filters need a source or a listener beside them.
    ASSERT_NE(nullptr, Add<AudioSource>(gameObject));
    // All six filters share one game object, so each must own a separate unit of its own type; the
    // loop below checks this through the kit and not through the filter's own state.
    AudioEchoFilter* echo = Add<AudioEchoFilter>(gameObject);
    AudioChorusFilter* chorus = Add<AudioChorusFilter>(gameObject);
    AudioLowPassFilter* lowPass = Add<AudioLowPassFilter>(gameObject);
    AudioHighPassFilter* highPass = Add<AudioHighPassFilter>(gameObject);
    AudioDistortionFilter* distortion = Add<AudioDistortionFilter>(gameObject);
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(gameObject);
    for (AudioFilter* filter : std::initializer_list<AudioFilter*>{echo, chorus, lowPass, highPass, distortion, reverb})
    {
        ASSERT_NE(nullptr, filter);
        ASSERT_NE(nullptr, filter->GetDSP());
        // Starts as the wrong answer, as the unknown type below does, so a getter that writes
        // nothing makes the check fail.
        bool bypass = true;
        filter->GetDSP()->getBypass(&bypass);
        EXPECT_FALSE(bypass);
        FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
        filter->GetDSP()->getType(&type);
        EXPECT_EQ(filter->GetDSPType(), (int32_t)type);
    }
    // Echo: 0, 1, 3, 4; parameter 2 keeps the kit's own value.
    FMOD::DSP* unit = echo->GetDSP();
    // Changes the unit behind the filter's back. Setting the wet mix afterwards must push the full
    // set of parameters and not just the changed one, which is why parameter 0 is expected to be
    // 500 again and not 20.
    echo->GetDSP()->setParameter(0, 20.0f);
    echo->SetWetMix(0.3f);
    EXPECT_FLOAT_EQ(500.0f, Parameter(unit, 0));
    EXPECT_FLOAT_EQ(0.5f, Parameter(unit, 1));
    EXPECT_FLOAT_EQ(1.0f, Parameter(unit, 3));
    EXPECT_FLOAT_EQ(0.3f, Parameter(unit, 4));
    // One or two parameters stand for each of the other kinds. The indices are the kit unit's own,
    // so a wrong index in a filter's push leaves the unit's value in place and is caught here.
    EXPECT_FLOAT_EQ(40.0f, Parameter(chorus->GetDSP(), 4));
    EXPECT_FLOAT_EQ(0.03f, Parameter(chorus->GetDSP(), 6));
    EXPECT_FLOAT_EQ(5000.0f, Parameter(highPass->GetDSP(), 0));
    EXPECT_FLOAT_EQ(0.5f, Parameter(distortion->GetDSP(), 0));
    EXPECT_FLOAT_EQ(-10000.0f, Parameter(reverb->GetDSP(), 5));
    EXPECT_FLOAT_EQ(0.04f, Parameter(reverb->GetDSP(), 8));

    // Disabling bypasses the unit and keeps it.
    echo->SetEnabled(false);
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The unit pointer must survive, so code that disables a filter may not release its unit;
    // enabling it again then needs no rebuild of the chain.
    EXPECT_EQ(unit, echo->GetDSP());

    // Setters store unclamped; the consistency check clamps.
    lowPass->SetLowpassResonanceQ(20.0f);
    // The getter returns 20 as it was set, and 10 once the check has run. Code that sets a value
    // from script therefore sees it unchanged until a consistency check.
    EXPECT_FLOAT_EQ(20.0f, lowPass->GetLowpassResonanceQ());
    lowPass->CheckConsistency();
    EXPECT_FLOAT_EQ(10.0f, lowPass->GetLowpassResonanceQ());
    // This one tests the lower end: 0.05 is raised to 0.1.
    chorus->SetDelay(0.05f);
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(0.1f, chorus->GetDelay());
}

TEST_F(AudioFilterTest, LowPassCurveGetsItsKeyAndOldDataIsRescaledByTheSourceDistance)
{
    // No keys: one key from the clamped cutoff.
    StoredLowPass empty;
    // The key's value is the cutoff as a fraction of 22000, so 11000 / 22000 gives 0.5 at time 0.
    empty.cutoff = 11000.0f;
    AudioLowPassFilter* loaded = WriteAndLoad<StoredLowPass, AudioLowPassFilter>(empty, ClassID_AudioLowPassFilter);
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1, loaded->GetCustomLowpassLevelCurve().GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, loaded->GetCustomLowpassLevelCurve().GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, loaded->GetCustomLowpassLevelCurve().GetKey(0).value);
    // The stored form defaults to version 3, so nothing is left to convert; the pending mark
    // belongs to older data.
    EXPECT_FALSE(loaded->IsConversionPending());

    // Version 2 is marked; its keys are read by the fast path or key by key by name.
    for (bool extra : {false, true})
    {
        StoredLowPass old;
        old.version = 2;
        old.extraKeyMember = extra;
        // In the old form key times are plain distances, here 0 and 250. The slopes set below
        // differ in size and sign, so in and out can't be mixed up unnoticed.
        old.keys = {Keyframe(0.0f, 1.0f), Keyframe(250.0f, 0.2f)};
        old.keys[1].inSlope = 0.5f;
        old.keys[1].outSlope = -0.25f;
        AudioLowPassFilter* filter = WriteAndLoad<StoredLowPass, AudioLowPassFilter>(old, ClassID_AudioLowPassFilter);
        ASSERT_NE(nullptr, filter);
        // The loaded filter has no game object and so no source to take a distance from. The
        // conversion must wait, and the key still stands at 250.
        EXPECT_TRUE(filter->IsConversionPending());
        ASSERT_EQ(2, filter->GetCustomLowpassLevelCurve().GetKeyCount()) << extra;
        EXPECT_FLOAT_EQ(250.0f, filter->GetCustomLowpassLevelCurve().GetKey(1).time);

        // On a game object whose source reaches 500, the post-load rescales once.
        AudioLowPassFilter* marked = filter;
        GameObject& holder = NewGameObject();
        AudioSource* holderSource = Add<AudioSource>(holder);
        ASSERT_NE(nullptr, holderSource);
        // Has to be set before the post-load, which divides by this distance when it converts.
        holderSource->SetMaxDistance(500.0f);
        // Attaches the loaded filter without the usual notification, so the post-load calls below
        // are what starts the conversion. The filter becomes the last component, which is how it
        // is found again for removal.
        holder.AddComponentPairNoNotify(*marked);
        marked->PostLoad(kPostLoadDefault);
        // The second call must change nothing, because the first one cleared the pending mark.
        // Rescaling again would move the key from 0.5 to 0.001.
        marked->PostLoad(kPostLoadDefault);
        const Keyframe& key = marked->GetCustomLowpassLevelCurve().GetKey(1);
        // Time is divided by the distance, 250 / 500 = 0.5. A slope is value per time, so it is
        // multiplied instead: 0.5 * 500 = 250 and -0.25 * 500 = -125. The value itself has no
        // distance in it and stays 0.2.
        EXPECT_FLOAT_EQ(0.5f, key.time);
        EXPECT_FLOAT_EQ(0.2f, key.value);
        EXPECT_FLOAT_EQ(250.0f, key.inSlope);
        EXPECT_FLOAT_EQ(-125.0f, key.outSlope);
        EXPECT_FALSE(marked->IsConversionPending());
        // The file's objects own the filter.
        holder.RemoveComponentAtIndex(holder.GetComponentCount() - 1);
    }
}

TEST_F(AudioFilterTest, AnEchoOnAPlayingSourceDelaysItsSoundByTheEquation)
{
    // The tone is longer than the 5000 frames rendered, so pcm[n] stays in range and the clip
    // doesn't end during the comparison.
    const std::vector<int16_t> pcm = Tone(6000, 1);
    AudioClip* clip = LoadClip(pcm);
    ASSERT_NE(nullptr, clip);
    GameObject& gameObject = NewGameObject();
    AudioSource* source = Add<AudioSource>(gameObject);
    AudioEchoFilter* echo = Add<AudioEchoFilter>(gameObject);
    ASSERT_NE(nullptr, echo);
    // Everything is set before Play, so the first rendered frame already uses these values.
    echo->SetDelay(20);
    echo->SetDecayRatio(0.5f);
    echo->SetDryMix(0.25f);
    echo->SetWetMix(0.75f);
    source->SetAudioClip(clip);
    source->Play();
    const std::vector<float> out = Render(5000);
    // 20 ms at 48000 samples per second is 960 samples.
    const size_t d = 960;
    std::vector<double> line(5000);
    for (size_t n = 0; n < 5000; ++n)
    {
        const double x = pcm[n] / 32768.0;
        const double delayed = n >= d ? line[n - d] : 0.0;
        // The delay line feeds back on itself, while the output takes the line's old value and not
        // the new one. For n below 960 the output is just 0.25 * x; at n = 1920 the delayed part
        // is pcm[960] plus half of pcm[0], both scaled to floats.
        line[n] = x + 0.5 * delayed;
        // The tolerance is smaller than one 16-bit step, which is about 3.05e-5, so an error of a
        // single step fails.
        ASSERT_NEAR(out[n], 0.25 * x + 0.75 * delayed, 2e-5) << n;
    }
    // Disabled, the chain passes the clip through.
    echo->SetEnabled(false);
    // Stopping and playing again starts the clip from its first sample, so dry[n] lines up with
    // pcm[n] once more. A remaining echo or mix factor from the first run would break the
    // equality.
    source->Stop(true);
    source->Play();
    const std::vector<float> dry = Render(2000);
    for (size_t n = 0; n < dry.size(); ++n)
        ASSERT_NEAR(dry[n], pcm[n] / 32768.0, 2e-5) << n;
}

TEST_F(AudioFilterTest, ReverbFilterKeepsItsPresetRowAndNeverSendsRoomRolloff)
{
    GameObject& gameObject = NewGameObject();
    // A listener is used here in place of a source; the reverb filter accepts either as its
    // neighbour.
    ASSERT_NE(nullptr, Add<AudioListener>(gameObject));
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(gameObject);
    ASSERT_NE(nullptr, reverb);
    // 27 is the first number past the table's rows, so a new filter works with its own properties.
    EXPECT_EQ(27, reverb->GetReverbPreset());
    reverb->SetReverbPreset(1);
    EXPECT_FLOAT_EQ(-1000.0f, reverb->GetRoom());
    EXPECT_FLOAT_EQ(1.49f, reverb->GetDecayTime());
    // While a row of the table is chosen, the row wins: the setter's -500 is replaced, and both
    // the getter and the unit keep -1000.
    reverb->SetRoom(-500.0f);
    EXPECT_FLOAT_EQ(-1000.0f, reverb->GetRoom());
    EXPECT_FLOAT_EQ(-1000.0f, Parameter(reverb->GetDSP(), 1));
    EXPECT_FLOAT_EQ(-2602.0f, Parameter(reverb->GetDSP(), 5));
    EXPECT_FLOAT_EQ(200.0f, Parameter(reverb->GetDSP(), 7));
    // Own properties from 27 on; negative presets copy nothing.
    for (int32_t preset : {27, -1})
    {
        // With row 1 the same SetRoom call had no effect. With 27 or -1 no row is copied over it,
        // so -500 must reach parameter 1.
        reverb->SetReverbPreset(preset);
        reverb->SetRoom(-500.0f);
        EXPECT_FLOAT_EQ(-500.0f, Parameter(reverb->GetDSP(), 1)) << preset;
    }
    // The rolloff still reads 10 after all the setters above; it is the consistency check that
    // turns it into 0.
    EXPECT_FLOAT_EQ(10.0f, reverb->GetRoomRolloff());
    reverb->CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, reverb->GetRoomRolloff());
}

TEST_F(AudioFilterTest, ZonesClampTheirPropertiesAndDriveTheirKitReverb)
{
    GameObject& gameObject = NewGameObject();
    // The position is set before the zone is added, so the kit reverb has to pick it up when it is
    // made; y = 2 is checked below with no frame update in between.
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    AudioReverbZone* zone = Add<AudioReverbZone>(gameObject);
    ASSERT_NE(nullptr, zone);
    FMOD::Reverb* kit = zone->GetKitReverb();
    ASSERT_NE(nullptr, kit);
    bool active = false;
    kit->getActive(&active);
    EXPECT_TRUE(active);

    // Unlike the filter setters, the zone's setters clamp at once: 500 becomes 0, the upper limit
    // for the room.
    zone->SetRoom(500);
    EXPECT_EQ(0, zone->GetRoom());
    zone->SetMinDistance(-3.0f);
    EXPECT_FLOAT_EQ(0.0f, zone->GetMinDistance());
    zone->SetMinDistance(8.0f);
    // A maximum below the minimum is raised to it, so 5 becomes 8. The kit must be given the
    // corrected pair, which is why its own copy is read back as well.
    zone->SetMaxDistance(5.0f);
    EXPECT_FLOAT_EQ(8.0f, zone->GetMaxDistance());
    FMOD_VECTOR at{};
    float minDistance = 0, maxDistance = 0;
    kit->get3DAttributes(&at, &minDistance, &maxDistance);
    EXPECT_FLOAT_EQ(2.0f, at.y);
    EXPECT_FLOAT_EQ(8.0f, minDistance);
    EXPECT_FLOAT_EQ(8.0f, maxDistance);

    // The preset changes the stored properties at once; the kit hears of it at the next apply.
    FMOD_REVERB_PROPERTIES properties{};
    // SetReverbPreset alone doesn't reach the kit, so the room there is still -1000 while the zone
    // already reports -10000.
    zone->SetReverbPreset(0);
    EXPECT_EQ(-10000, zone->GetRoom());
    kit->getProperties(&properties);
    EXPECT_EQ(-1000, properties.Room);
    // Does two things: it clamps 30 to 20, and it applies the zone, which brings the waiting
    // preset values into the kit.
    zone->SetDecayTime(30.0f);
    kit->getProperties(&properties);
    EXPECT_EQ(-10000, properties.Room);
    EXPECT_EQ(-10000, properties.RoomHF);
    EXPECT_FLOAT_EQ(20.0f, zone->GetDecayTime());
    // Its own properties with the fixed members.
    zone->SetReverbPreset(30);
    zone->SetRoom(-250);
    kit->getProperties(&properties);
    EXPECT_EQ(-250, properties.Room);
    EXPECT_EQ(-1, properties.Environment);
    EXPECT_EQ(0x33Fu, properties.Flags);

    // The frame update moves the reverb with the game object; disabling deactivates it.
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    // The kit's position is refreshed by the manager's update, so a moved zone is heard at its old
    // place until then.
    m_Manager->Update();
    kit->get3DAttributes(&at, nullptr, nullptr);
    EXPECT_FLOAT_EQ(4.0f, at.x);
    zone->SetEnabled(false);
    kit->getActive(&active);
    EXPECT_FALSE(active);
    // Enabled again before the reload, because the new kit reverb is expected to be active
    // afterwards.
    zone->SetEnabled(true);
    // Closing releases the kit reverb; a reload makes it again.
    m_Manager->ReloadAudioSystem();
    // The reverb is fetched from the zone again. The local pointer taken at the start refers to
    // the closed system and may not be used from here on.
    ASSERT_NE(nullptr, zone->GetKitReverb());
    zone->GetKitReverb()->getActive(&active);
    EXPECT_TRUE(active);
}

TEST(AudioReverbPresets, TheTableRowsAreTheKitPresets)
{
    // Single values from several rows, chosen where rows differ, guard against a shifted or
    // mistyped row. The loop below checks what holds for all rows.
    EXPECT_EQ(-10000, GetReverbPreset(0).Room);
    EXPECT_EQ(0x33Fu, GetReverbPreset(0).Flags);
    EXPECT_FLOAT_EQ(0.162f, GetReverbPreset(16).ReflectionsDelay);
    EXPECT_FLOAT_EQ(1.18f, GetReverbPreset(23).ModulationTime);
    EXPECT_FLOAT_EQ(0.348f, GetReverbPreset(23).ModulationDepth);
    EXPECT_FLOAT_EQ(0.31f, GetReverbPreset(25).ModulationDepth);
    EXPECT_FLOAT_EQ(17.23f, GetReverbPreset(25).DecayTime);
    EXPECT_EQ(774, GetReverbPreset(26).Reverb);
    for (int32_t i = 0; i < kReverbPresetCount; ++i)
    {
        // The environment is the row number less one: row 0 has -1 and row 26 has 25. A missing or
        // doubled row would break this from that point on.
        EXPECT_EQ(i - 1, GetReverbPreset(i).Environment);
        EXPECT_FLOAT_EQ(5000.0f, GetReverbPreset(i).HFReference);
        EXPECT_FLOAT_EQ(250.0f, GetReverbPreset(i).LFReference);
        EXPECT_EQ(0, GetReverbPreset(i).RoomLF);
    }
}
} // namespace FilterTests

namespace ClipSampleTests
{
using FilterTests::AudioFilterTest;

// The fixture is brought in by a using declaration, so both namespaces name the same class.
// GoogleTest requires that of tests in one suite; a second class with the same name would make
// them fail at run time.
TEST_F(AudioFilterTest, ClipSamplesAreReadAndWrittenAsFloatsWithTheirWarningsAndRangeChecks)
{
    std::vector<int16_t> pcm(1000);
    // Rises by 37 per sample from -16000 to 20963. It stays within 16 bits and repeats no value,
    // so reading from a wrong offset gives a wrong number.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (int16_t)((int)i * 37 - 16000);
    AudioClip* clip = LoadClip(pcm);
    ASSERT_NE(nullptr, clip);
    ASSERT_EQ(1000u, clip->GetSampleCount());

    // Asking for more than the clip holds: the warning gives the total; the rest stays untouched.
    std::vector<float> out(4000, 7.0f);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A request from offset 0 that is too long is cut to the clip's length with a warning; the
        // ranges further down are refused outright.
        clip->GetData(out.data(), 4000, 0);
        EXPECT_NE(std::string::npos, log.Text().find("Data longer than the AudioClip")) << log.Text();
        EXPECT_NE(std::string::npos, log.Text().find("1000 sample(s) copied")) << log.Text();
    }
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ(pcm[i] / 32768.0f, out[i]) << i;
    // The fill value 7 lies outside the range of audio samples, so a single write past the clip's
    // end would show.
    EXPECT_EQ(7.0f, out[1000]);

    // 0.5 stores 16384; truncation toward zero; values past full scale saturate.
    const float values[4] = {0.5f, -0.99999f, 2.0f, -3.0f};
    // Samples are scaled by 32768: 0.5 gives 16384, and -0.99999 gives -32767.67, cut to -32767.
    // 2.0 stops at 32767 and -3.0 at -32768, which reads back as exactly -1.
    clip->SetData(values, 4, 10);
    std::vector<float> back(4);
    clip->GetData(back.data(), 4, 10);
    EXPECT_FLOAT_EQ(16384.0f / 32768.0f, back[0]);
    EXPECT_FLOAT_EQ(-32767.0f / 32768.0f, back[1]);
    EXPECT_FLOAT_EQ(32767.0f / 32768.0f, back[2]);
    EXPECT_FLOAT_EQ(-1.0f, back[3]);

    // Hostile ranges: a negative offset, or one that runs past the end, copy nothing and log.
    struct Range
    {
        int32_t count, offset;
    };
    // {10, 995} would end at 1005 and {1000, 1} at 1001, both past 1000. {1, 0x7FFFFFFF} has a sum
    // that overflows 32-bit signed arithmetic, so the range check can't simply add offset and
    // count as int.
    for (const Range& r : {Range{10, -1}, Range{10, 995}, Range{1, 0x7FFFFFFF}, Range{1000, 1}})
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<float> untouched(1000, 3.0f);
        clip->GetData(untouched.data(), r.count, r.offset);
        EXPECT_EQ(1, log.Count(LogType::Error)) << r.offset << " " << log.Text();
        for (float v : untouched)
            ASSERT_EQ(3.0f, v);
        // The same range is tried for writing. Any of the 3.0 values that got in would be stored
        // as full scale, and the read of the last sample after the loop would no longer match.
        clip->SetData(untouched.data(), r.count, r.offset);
    }
    std::vector<float> check(1000);
    clip->GetData(check.data(), 1000, 0);
    EXPECT_FLOAT_EQ(pcm[999] / 32768.0f, check[999]);
}

TEST(AudioClipConversion, EveryFormatConvertsAtItsScale)
{
    // The bytes are little-endian: this one is 0x40000000, or 2^30, and divided by 2^31 gives 0.5.
    const uint8_t pcm32[4] = {0, 0, 0, 0x40};
    // 0xC00000 has its top bit set, so it must be sign-extended from 24 bits: -4194304 / 8388608 =
    // -0.5. Without that step the result would be 1.5.
    const uint8_t pcm24[3] = {0, 0, 0xC0};
    const int8_t pcm8[2] = {-128, 64};
    const float pcmFloat[1] = {1.0f};
    float out[2] = {};
    // The input is given as a begin and an end pointer, and the number of values follows from the
    // bytes per sample: four bytes make one value here, while the two PCM8 bytes below make two.
    EXPECT_TRUE(AudioClip::ConvertPCMToFloat(FMOD_SOUND_FORMAT_PCM32, pcm32, pcm32 + 4, out));
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_TRUE(AudioClip::ConvertPCMToFloat(FMOD_SOUND_FORMAT_PCM24, pcm24, pcm24 + 3, out));
    EXPECT_FLOAT_EQ(-0.5f, out[0]);
    EXPECT_TRUE(AudioClip::ConvertPCMToFloat(FMOD_SOUND_FORMAT_PCM8, reinterpret_cast<const uint8_t*>(pcm8),
                                             reinterpret_cast<const uint8_t*>(pcm8) + 2, out));
    EXPECT_FLOAT_EQ(-1.0f, out[0]);
    EXPECT_FLOAT_EQ(0.5f, out[1]);
    EXPECT_TRUE(AudioClip::ConvertPCMToFloat(FMOD_SOUND_FORMAT_PCMFLOAT, reinterpret_cast<const uint8_t*>(pcmFloat),
                                             reinterpret_cast<const uint8_t*>(pcmFloat) + 4, out));
    EXPECT_EQ(1.0f, out[0]);
    LogCapture log(LogCapture::kQuietConsole);
    out[0] = 9.0f;
    // An unknown format returns false, logs, and leaves the output as it was, so callers must look
    // at the result before they use the buffer.
    EXPECT_FALSE(AudioClip::ConvertPCMToFloat(9, pcm32, pcm32 + 4, out));
    EXPECT_EQ(9.0f, out[0]);
    EXPECT_NE(std::string::npos, log.Text().find("Conversion from this format NOT supported"));
}
TEST_F(AudioFilterTest, TheMovieQueueRefusesWhatWouldReachItsLimitAndGivesOnlyWholeRequests)
{
    // This clip is made by hand and is in neither of the fixture's lists, so TearDown won't free
    // it; the test deletes it in its last step.
    AudioClip* clip = static_cast<AudioClip*>(
        Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
    clip->Reset();
    std::vector<uint8_t> block(40000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (uint8_t)(i * 7);
    EXPECT_TRUE(clip->QueuePCMData(block.data(), block.size()));
    // Another 40000 bytes would make 80000, so the block is refused as a whole and the queue stays
    // at 40000.
    EXPECT_FALSE(clip->QueuePCMData(block.data(), block.size()));
    EXPECT_EQ(40000u, clip->GetQueuedPCMBytes());
    // Fills the queue to 65535, the most it accepts; one byte more would make 65536 and is
    // refused.
    EXPECT_TRUE(clip->QueuePCMData(block.data(), 65535 - 40000));
    EXPECT_FALSE(clip->QueuePCMData(block.data(), 1));
    clip->ClearPCMQueue();
    EXPECT_EQ(0u, clip->GetQueuedPCMBytes());

    // The kit's read callback: the clip is its sound's user data.
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = 4096;
    info.numchannels = 2;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, m_Manager->GetKitSystem()->createSound(nullptr, FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_2D, &info, &sound));
    sound->setUserData(clip);
    ASSERT_TRUE(clip->QueuePCMData(block.data(), 1000));
    std::vector<uint8_t> out(4096, 0xEE);
    // 1000 bytes are queued and 4096 wanted. The callback gives no partial data: the output keeps
    // its 0xEE and the queue keeps its 1000 bytes for the next try.
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::MoviePCMReadCallback(sound, out.data(), 4096));
    EXPECT_EQ(0xEE, out[0]);
    EXPECT_EQ(1000u, clip->GetQueuedPCMBytes());
    // Continues the block where the first piece ended, so the queue now holds bytes 0 to 4999 in
    // order, and one read has to cross the join between the two pieces.
    ASSERT_TRUE(clip->QueuePCMData(block.data() + 1000, 4000));
    EXPECT_EQ(FMOD_OK, AudioClip::MoviePCMReadCallback(sound, out.data(), 4096));
    EXPECT_EQ(0, std::memcmp(out.data(), block.data(), 4096));
    // 5000 - 4096 = 904 bytes remain, and they must start at byte 4096 of the block.
    EXPECT_EQ(904u, clip->GetQueuedPCMBytes());
    EXPECT_TRUE(clip->ReadPCMQueue(out.data(), 904));
    EXPECT_EQ(0, std::memcmp(out.data(), block.data() + 4096, 904));
    // A sound without a clip reports not ready instead of using a null pointer. Clearing the link
    // and releasing the sound before the clip is deleted also means the kit can't call back into a
    // dead object.
    sound->setUserData(nullptr);
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::MoviePCMReadCallback(sound, out.data(), 1));
    sound->release();
    DeleteObjectInternal(clip);
}
} // namespace ClipSampleTests
