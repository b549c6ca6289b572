// KavraEngine.ParticleSystem driven by real C#: the property table (stored as given, which setters
// rebuild the curve's fast forms and which end the procedural mode), the particle copies both ways
// with their size rules, the colour bytes, the playback flags, the waits for the frame's jobs, the
// collision-event reads, the refusals of a destroyed system, and the stepping of systems written
// to a file and loaded through the asset file manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Support/GravityOnlyPhysics.h"
#include "Support/LogCapture.h"

namespace
{
void RegisterParticleSystemTestModules()
{
    RegisterModule_Rendering();
    RegisterModule_Particles();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterParticleSystemTestModules);

class ParticleSystemScripts : public BehaviourTest
{
protected:
    void TearDown() override
    {
        // Jobs are finished before anything else, so no worker is still stepping a system when the
        // base class takes the scene down.
        ParticleSystemScheduling::SyncJobs();
        // The fixed step belongs to the shared time manager, and a test here sets it to 0.05;
        // without this the next test would inherit that step.
        if (TimeManager* time = GetTimeManagerPtr())
            time->SetFixedDeltaTime(0.02f);
        BehaviourTest::TearDown();
    }

    // Adds the component to a new game object and brings it to one known state. A failed add is
    // recorded with the engine's error text and gives null, and since EXPECT does not end a test,
    // callers assert on the result before using it.
    ParticleSystem* MakeSystem(const char* name)
    {
        GameObject* holder = NewGameObject(name);
        std::string error;
        ParticleSystem* system =
            static_cast<ParticleSystem*>(AddComponent(*holder, ClassID_ParticleSystem, nullptr, &error));
        EXPECT_NE(nullptr, system) << error;
        // Each case starts from a system as constructed (stopped, empty, free to emit), whether or
        // not it played on awake, emitting from its origin (shape off).
        if (system != nullptr && system->GetCore().IsPlaying())
        {
            // Stop alone ends emission but leaves the system playing, so Clear follows to empty
            // and stop it. Stop also sets stopEmitting, which is put back by hand last, or later
            // steps would emit nothing.
            system->GetCore().Stop();
            system->GetCore().Clear(true);
            system->GetCore().GetState().stopEmitting = false;
        }
        if (system != nullptr)
            system->GetShapeModule().SetEnabled(false);
        return system;
    }

    // A game object with a system of these settings, written by the data writer into a level file
    // and loaded back through the asset file manager.
    ParticleSystem* LoadSystem(const char* fileName, ParticleSystem& stored)
    {
        std::vector<GameObject*> loaded =
            LoadStoredScene(fileName, {}, {{"particles", true, {}, {{ClassID_ParticleSystem, &stored}}}});
        // Anything but one loaded object counts as failure and gives null, which the callers
        // assert on.
        if (loaded.size() != 1 || loaded[0] == nullptr)
            return nullptr;
        return loaded[0]->QueryComponent<ParticleSystem>();
    }

    static MonoObject* Wrap(Object* object) { return GetOrCreateScriptingWrapper(object); }
};

// Unboxes an int from a script call. A null result becomes INT32_MIN, which no expected count
// equals, so a call that returned nothing fails the comparison instead of passing as 0.
int32_t IntResult(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<int32_t*>(mono_object_unbox(boxed)) : INT32_MIN;
}

// The same for floats: NAN compares unequal to every number, itself included, so a missing result
// fails EXPECT_EQ and EXPECT_NEAR alike.
float FloatResult(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<float*>(mono_object_unbox(boxed)) : NAN;
}

// Sets a property by name. Flags, counts and enums travel as floats too (0 or 1, 12, 4096), which
// lets one table drive properties of different types. Mono takes a value argument as a pointer to
// it, hence the address of value; the objects are passed as they are.
std::string Set(ParticleSystem* system, const char* name, float value)
{
    void* arguments[3] = {GetOrCreateScriptingWrapper(system), ManagedString(name), &value};
    CallStatic("ParticleSystemCases", "Set", arguments);
    return TakeEvents();
}

float Get(ParticleSystem* system, const char* name)
{
    void* arguments[2] = {GetOrCreateScriptingWrapper(system), ManagedString(name)};
    return FloatResult(CallStatic("ParticleSystemCases", "Get", arguments));
}
} // namespace

TEST_F(ParticleSystemScripts, PropertiesStoreTheValueAndRebuildOrInvalidateAsListed)
{
    ASSERT_TRUE(s_ModulesAdded);
    ParticleSystem* system = MakeSystem("properties");
    ASSERT_NE(nullptr, system);
    ParticleSystemCore& core = system->GetCore();
    InitialModule& initial = core.GetInitialModule();
    EmissionModule& emission = core.GetEmissionModule();
    struct Case
    {
        const char* name;
        float value;
        float expected; // read back through the getter
        bool invalidates;
        MinMaxCurve* rebuilt; // the curve whose fast forms follow the new scalar, if any
    };
    // The rows run in order on one system, so the last row of a property decides what the checks
    // after the loop see: maxParticles ends at 0 through the -5 row, and simulationSpace ends at
    // 0. Only maxParticles changes its input, raising -5 to 0; a negative delay or speed is kept.
    const Case cases[] = {
        {"startDelay", -1.5f, -1.5f, false, nullptr},
        {"loop", 0.0f, 0.0f, false, nullptr},
        {"playOnAwake", 0.0f, 0.0f, false, nullptr},
        {"time", 1.25f, 1.25f, false, nullptr},
        {"playbackSpeed", -2.0f, -2.0f, false, nullptr},
        {"enableEmission", 0.0f, 0.0f, true, nullptr},
        {"emissionRate", 7.0f, 7.0f, true, &emission.rate},
        {"startSpeed", 3.0f, 3.0f, true, &initial.startSpeed},
        {"startSize", 0.25f, 0.25f, false, &initial.startSize},
        {"startRotation", 0.5f, 0.5f, false, &initial.startRotation},
        {"startLifetime", 4.0f, 4.0f, true, &initial.startLifetime},
        {"gravityModifier", 0.75f, 0.75f, true, nullptr},
        {"maxParticles", 12.0f, 12.0f, false, nullptr},
        {"maxParticles", -5.0f, 0.0f, false, nullptr},
        {"simulationSpace", 1.0f, 1.0f, false, nullptr},
        {"simulationSpace", 0.0f, 0.0f, false, nullptr},
        {"randomSeed", 4096.0f, 4096.0f, false, nullptr},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        // Cleared for each row, so the flag seen afterwards was set by this setter and not by an
        // earlier one.
        core.GetState().invalidateProcedural = false;
        float stale = 0.0f;
        if (c.rebuilt != nullptr)
        {
            // Fast forms of another scalar: the setter must rebuild them.
            c.rebuilt->scalar = 100.0f;
            c.rebuilt->BuildOptimizedForms();
            // Remembers what the forms built for 100 give at the middle. A setter that stored only
            // the scalar would leave the curve answering with this old value while the getter
            // already looked right.
            stale = c.rebuilt->maxForm.Evaluate(0.5f);
        }
        EXPECT_EQ("", Set(system, c.name, c.value));
        EXPECT_EQ(c.expected, Get(system, c.name));
        EXPECT_EQ(c.invalidates, core.GetState().invalidateProcedural);
        if (c.rebuilt != nullptr)
        {
            // A copy with the new scalar, built here, is the reference. Both sides do the same
            // arithmetic on the same input, so they are compared exactly, at both ends and in the
            // middle.
            MinMaxCurve fresh = *c.rebuilt;
            fresh.BuildOptimizedForms();
            EXPECT_EQ(c.value, c.rebuilt->scalar);
            EXPECT_NE(stale, c.rebuilt->maxForm.Evaluate(0.5f));
            for (float t : {0.0f, 0.5f, 1.0f})
                EXPECT_EQ(fresh.maxForm.Evaluate(t), c.rebuilt->maxForm.Evaluate(t)) << t;
        }
    }
    // The component behind the last writes.
    EXPECT_FALSE(emission.GetEnabled());
    EXPECT_EQ(-1.5f, core.GetReadOnlyState().startDelay);
    EXPECT_EQ(-2.0f, core.GetReadOnlyState().speed);
    EXPECT_EQ(0, initial.maxNumParticles);
    // Simulation space 0 is the local one: the particles move with the transform. Space 1 is
    // covered by the next test.
    EXPECT_TRUE(core.GetReadOnlyState().moveWithTransform);
    EXPECT_EQ(4096u, core.GetReadOnlyState().randomSeed);
    EXPECT_EQ(1.25f, core.GetState().t);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
}

TEST_F(ParticleSystemScripts, WorldSimulationSpaceFromScript)
{
    ParticleSystem* system = MakeSystem("world");
    ASSERT_NE(nullptr, system);
    Set(system, "simulationSpace", 1.0f);
    // Space 1 is stored as the inverted flag moveWithTransform, so the getter has to turn it back
    // to answer 1.
    EXPECT_FALSE(system->GetCore().GetReadOnlyState().moveWithTransform);
    EXPECT_EQ(1.0f, Get(system, "simulationSpace"));
    // Nothing here sets the duration, so 5 is the value the system starts with.
    EXPECT_EQ(5.0f, Get(system, "duration"));
}

TEST_F(ParticleSystemScripts, SetParticlesTakesTheSizeOnlyWhenItFitsTheArray)
{
    ParticleSystem* system = MakeSystem("set");
    ASSERT_NE(nullptr, system);
    struct Case
    {
        int32_t size;
        int32_t expected;
    };
    // The script passes an array of ten. A size from 0 to 10 is taken as it is, while -1 and 20
    // fall outside the array and mean all ten. The 0 case also shows that an empty set removes the
    // three particles of the case before it.
    for (const Case& c : {Case{-1, 10}, Case{20, 10}, Case{3, 3}, Case{0, 0}, Case{10, 10}})
    {
        SCOPED_TRACE(c.size);
        int32_t size = c.size;
        void* arguments[2] = {Wrap(system), &size};
        EXPECT_EQ(c.expected, IntResult(CallStatic("ParticleSystemCases", "SetTen", arguments)));
        EXPECT_EQ((size_t)c.expected, system->GetCore().GetParticles().array_size());
        EXPECT_TRUE(system->GetCore().GetState().invalidateProcedural);
    }
    // Three particles x = 0, 1, 2 (set before): read into arrays of several lengths.
    int32_t three = 3;
    void* setArguments[2] = {Wrap(system), &three};
    CallStatic("ParticleSystemCases", "SetTen", setArguments);
    struct Read
    {
        int32_t length;
        const char* expected;
    };
    // The text is the number of particles copied, then x and the axis of each. The number is the
    // smaller of the array length and the three particles held: length 2 gives 2, length 5 gives
    // 3. Lengths 0 and -1 both give 0.
    for (const Read& r : {Read{2, "2 0(0,0,1) 1(0,0,1)"}, Read{5, "3 0(0,0,1) 1(0,0,1) 2(0,0,1)"}, Read{0, "0"},
                          Read{-1, "0"}})
    {
        SCOPED_TRACE(r.length);
        int32_t length = r.length;
        void* arguments[2] = {Wrap(system), &length};
        EXPECT_EQ(r.expected, ManagedText(CallStatic("ParticleSystemCases", "Read", arguments)));
    }
}

TEST_F(ParticleSystemScripts, GetParticlesSwitchesTheAxesOnForAnEmittedSystem)
{
    ParticleSystem* system = MakeSystem("axes");
    ASSERT_NE(nullptr, system);
    ParticleSystemParticles& ps = system->GetCore().GetParticles();
    int32_t two = 2;
    void* emitArguments[2] = {Wrap(system), &two};
    EXPECT_EQ(2, IntResult(CallStatic("ParticleSystemCases", "Emit", emitArguments)));
    // Emission leaves the axis arrays off. This must hold before the read, or the change checked
    // below would prove nothing.
    ASSERT_FALSE(ps.usesAxisOfRotation);
    EXPECT_EQ(0, ps.numEmitAccumulators);
    int32_t length = 2;
    void* arguments[2] = {Wrap(system), &length};
    // Reading is not a plain copy: it switches the axes on for the system itself and fills them
    // with (0,1,0), and the emit accumulators go from 0 to 2. Both x values are 0 because the
    // shape is off and the particles start at the origin.
    EXPECT_EQ("2 0(0,1,0) 0(0,1,0)", ManagedText(CallStatic("ParticleSystemCases", "Read", arguments)));
    EXPECT_TRUE(ps.usesAxisOfRotation);
    EXPECT_EQ(2, ps.numEmitAccumulators);
    // Without rotational speeds the record's word is the script's own.
    ASSERT_FALSE(ps.usesRotationalSpeed);
    // The 7 has to survive the read: with rotational speeds off there is no stored value to copy
    // over it.
    float kept = 7.0f;
    void* keptArguments[2] = {Wrap(system), &kept};
    EXPECT_EQ(7.0f, FloatResult(CallStatic("ParticleSystemCases", "AngularVelocityAfterRead", keptArguments)));
}

TEST_F(ParticleSystemScripts, StartColorIsClampedAndRoundedToBytes)
{
    ParticleSystem* system = MakeSystem("colour");
    ASSERT_NE(nullptr, system);
    struct Case
    {
        float r, g, b, a;
        ColorRGBA32 stored;
        const char* readBack;
    };
    // Each channel is clamped to 0..1, multiplied by 255 and rounded to nearest: 0.5 gives 127.5
    // and so 128, 0.002 gives 0.51 and so 1, 0.998 gives 254.49 and so 254. NAN ends as 0 and the
    // infinities at the two ends. The script reads the byte divided by 255, so 0.25 comes back as
    // 64 / 255 = 0.251.
    const Case cases[] = {
        {2.0f, -1.0f, 0.5f, 1.0f, ColorRGBA32(255, 0, 128, 255), "1 0 0.502 1"},
        {0.001f, 0.002f, 0.998f, 0.0f, ColorRGBA32(0, 1, 254, 0), "0 0.0039 0.9961 0"},
        {NAN, INFINITY, -INFINITY, 0.25f, ColorRGBA32(0, 255, 0, 64), "0 1 0 0.251"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
        float r = c.r, g = c.g, b = c.b, a = c.a;
        void* arguments[5] = {Wrap(system), &r, &g, &b, &a};
        EXPECT_EQ(c.readBack, ManagedText(CallStatic("ParticleSystemCases", "StartColor", arguments)));
        // The stored bytes are checked besides the text, because the text is rounded to four
        // digits.
        const ColorRGBA32& stored = system->GetCore().GetInitialModule().startColor.maxColor;
        EXPECT_EQ(c.stored.r, stored.r);
        EXPECT_EQ(c.stored.g, stored.g);
        EXPECT_EQ(c.stored.b, stored.b);
        EXPECT_EQ(c.stored.a, stored.a);
    }
}

TEST_F(ParticleSystemScripts, PlaybackFlagsAndTheChildrenVariants)
{
    ParticleSystem* system = MakeSystem("playback");
    ASSERT_NE(nullptr, system);
    void* arguments[1] = {Wrap(system)};
    // Four flags follow each step. Stop only ends emission, so the system stays playing and alive
    // after it; the clear that follows is what makes it stopped. Pause keeps it alive, and resume
    // returns to the flags of play.
    EXPECT_EQ("new:-S-- play:P--A pause:--HA resume:P--A stop:P--A clear:-S--",
              ManagedText(CallStatic("ParticleSystemCases", "Playback", arguments)));
    // The clear has also taken the system off the list of active systems.
    EXPECT_FALSE(system->GetCore().IsInList());

    ParticleSystem* parent = MakeSystem("parent");
    ParticleSystem* child = MakeSystem("child");
    ASSERT_NE(nullptr, parent);
    ASSERT_NE(nullptr, child);
    // The link has to exist before the script runs, since the variants under test reach the child
    // through its parent.
    SetParent(child->GetGameObject(), parent->GetGameObject());
    void* family[2] = {Wrap(parent), Wrap(child)};
    EXPECT_EQ("PP P- --", ManagedText(CallStatic("ParticleSystemCases", "WithChildren", family)));
}

TEST_F(ParticleSystemScripts, NegativeMaxParticlesFromScriptEmitsNothing)
{
    ParticleSystem* system = MakeSystem("capped");
    ASSERT_NE(nullptr, system);
    // 1000 per second in steps of 0.1 s: the cap alone decides.
    Set(system, "emissionRate", 1000.0f);
    // At this rate a step would bring 1000 * 0.1 = 100 particles, so a count of 0 can come only
    // from the cap, which the setter raises from -7 to 0.
    Set(system, "maxParticles", -7.0f);
    EXPECT_EQ(0, system->GetCore().GetInitialModule().maxNumParticles);
    int32_t steps = 3;
    float dt = 0.1f;
    void* countArguments[3] = {Wrap(system), &steps, &dt};
    EXPECT_EQ("0,0,0", ManagedText(CallStatic("ParticleSystemCases", "Counts", countArguments)));
    Set(system, "maxParticles", 5.0f);
    // The counts are new particles per step: the first step fills the cap of 5, and the next two
    // find no room.
    EXPECT_EQ("5,0,0", ManagedText(CallStatic("ParticleSystemCases", "Counts", countArguments)));
    // Script emission too; the cap below the count truncates.
    Set(system, "maxParticles", -1.0f);
    int32_t many = 50;
    void* arguments[2] = {Wrap(system), &many};
    // Five particles are still held from the steps above. A result of 0 rather than 5 shows that
    // they are dropped as well and that none of the 50 is added.
    EXPECT_EQ(0, IntResult(CallStatic("ParticleSystemCases", "Emit", arguments)));
}

TEST_F(ParticleSystemScripts, EmitOfOneParticleKeepsItsValues)
{
    ParticleSystem* system = MakeSystem("one");
    ASSERT_NE(nullptr, system);
    struct Case
    {
        float lifetime;
        int32_t count;
    };
    // A particle that is not alive is not added.
    for (const Case& c : {Case{2.0f, 1}, Case{0.0f, 1}, Case{-1.0f, 1}, Case{0.5f, 2}})
    {
        SCOPED_TRACE(c.lifetime);
        float lifetime = c.lifetime;
        void* arguments[2] = {Wrap(system), &lifetime};
        // The cases share one system, so the count is a running total: lifetime 2 brings it to 1,
        // lifetimes 0 and -1 leave it there, and 0.5 brings it to 2.
        EXPECT_EQ(c.count, IntResult(CallStatic("ParticleSystemCases", "EmitOne", arguments)));
    }
    const ParticleSystemParticles& ps = system->GetCore().GetParticles();
    ASSERT_EQ(2u, ps.array_size());
    // Slot 1 holds the particle of lifetime 0.5: the two refused ones took no slot. Its lifetime
    // is still the full 0.5 because no step has run since.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), ps.position[1]);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), ps.velocity[1]);
    EXPECT_EQ(0.5f, ps.size[1]);
    EXPECT_EQ(0.5f, ps.lifetime[1]);
    EXPECT_EQ(40, ps.color[1].a);
    EXPECT_TRUE(system->GetCore().GetState().invalidateProcedural);
}

TEST_F(ParticleSystemScripts, ReadingTimeAfterBeginUpdateAllFinishesTheJobs)
{
    ParticleSystem* system = MakeSystem("frame");
    ASSERT_NE(nullptr, system);
    ParticleSystemCore& core = system->GetCore();
    void* arguments[1] = {Wrap(system)};
    Set(system, "emissionRate", 10.0f);
    CallStatic("ParticleSystemCases", "Play", arguments);
    // The frame update works on listed systems, so a system missing from the list would never be
    // stepped below.
    ASSERT_TRUE(core.IsInList());

    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    // A frame of 0.1 s is four steps of 0.025 s; frames of 0.05 s emit 0, 1, 0, 1 at rate 10.
    struct Frame
    {
        float dt;
        int32_t steps;
        size_t particles;
        float time;
    };
    // Time and particles add up over the rows: after the first frame has emitted 1, the four short
    // frames bring the total to 1, 2, 2 and 3, and the clock to 0.3 s. A 0.05 s frame is two steps
    // of 0.025 s.
    const Frame frames[] = {{0.1f, 4, 1, 0.1f}, {0.05f, 2, 1, 0.15f}, {0.05f, 2, 2, 0.2f}, {0.05f, 2, 2, 0.25f},
                            {0.05f, 2, 3, 0.3f}};
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.time);
        // The counter runs on through the frames, so each frame is judged by the difference.
        const int32_t stepsBefore = core.steppedCount;
        ParticleFrameInputs inputs;
        inputs.deltaTime = f.dt;
        inputs.scheduler = &scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        // Without jobs still in flight the read below would have nothing to wait for, and the test
        // would pass for the wrong reason.
        ASSERT_TRUE(ParticleSystemScheduling::JobsInFlight());
        // Reading the time from script has to finish the jobs first, or it could see the clock of
        // the frame before. The tolerance covers the rounding of adding up the float steps.
        EXPECT_NEAR(f.time, FloatResult(CallStatic("ParticleSystemCases", "ReadTime", arguments)), 1e-5f);
        EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight());
        EXPECT_EQ(f.steps, core.steppedCount - stepsBefore);
        EXPECT_EQ(f.particles, core.GetParticles().array_size());
        // The begin still needs its end, although the read has already finished the jobs.
        ParticleSystemScheduling::EndUpdateAll();
    }
}

// Two systems whose shape generators were seeded apart (automatic seeds, and one has emitted): the
// same seed from a script and a restart make them emit the same particles frame after frame.
TEST_F(ParticleSystemScripts, ARestartWithTheSameSeedGivesTheSameParticles)
{
    ParticleSystem* a = MakeSystem("seeded a");
    ParticleSystem* b = MakeSystem("seeded b");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Only a emits before the restart, so its generators have moved on while those of b have not.
    // The restart has to undo that difference.
    int32_t three = 3;
    void* emitArguments[2] = {Wrap(a), &three};
    CallStatic("ParticleSystemCases", "Emit", emitArguments);
    for (ParticleSystem* system : {a, b})
    {
        system->GetShapeModule().SetEnabled(true);
        Set(system, "emissionRate", 10.0f);
        uint32_t seed = 4321;
        void* arguments[2] = {Wrap(system), &seed};
        CallStatic("ParticleSystemCases", "RestartWithSeed", arguments);
        ASSERT_TRUE(system->GetCore().IsInList());
    }
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    for (int frame = 0; frame < 30; ++frame)
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = 0.025f;
        inputs.scheduler = &scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
    // Returns six floats per particle. The pointer aims into the managed array, so the values are
    // copied out before another script call. A null result gives an empty vector, which the size
    // check then catches.
    auto motion = [&](ParticleSystem* system) {
        void* arguments[1] = {Wrap(system)};
        MonoArray* values = reinterpret_cast<MonoArray*>(CallStatic("ParticleSystemCases", "Motion", arguments));
        std::vector<float> result;
        if (values != nullptr)
        {
            const float* got = GetScriptingArrayElements<float>(values);
            result.assign(got, got + GetScriptingArrayLength(values));
        }
        return result;
    };
    const std::vector<float> first = motion(a);
    const std::vector<float> second = motion(b);
    // 0.75 s at 10 a second.
    ASSERT_EQ(7u * 6u, first.size());
    ASSERT_EQ(first.size(), second.size());
    // Exact equality is meant: the same seed and the same steps have to repeat every bit, not just
    // come close. Dividing the index by 6 names the particle, and the remainder names the value.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << "particle " << i / 6 << " value " << i % 6;
    // The cone spreads them: the shape module placed them, not the origin.
    EXPECT_NE(first[0], first[6]);
}

TEST_F(ParticleSystemScripts, CollisionEventsOfOneGameObjectsBodies)
{
    ParticleSystem* system = MakeSystem("collisions");
    GameObject* a = NewGameObject("a");
    GameObject* b = NewGameObject("b");
    ASSERT_NE(nullptr, system);
    const int32_t bodyA = a->QueryComponent<Transform>()->GetInstanceID();
    const int32_t bodyB = b->QueryComponent<Transform>()->GetInstanceID();
    ParticleSystemParticles& ps = system->GetCore().GetParticles();
    ps.SetUsesCollisionEvents(true);
    // The readable list is the one the collision step does not write; a body that is gone matches
    // nothing.
    dynamic_array<ParticleCollisionEvent>& readable = ps.collisionEvents[1 - ps.currentCollisionEventList];
    // Builds an event that can be told apart by x, which appears in the first vector and, negated,
    // in the third. The collider ID differs per event too, so the text shows exactly which events
    // came back.
    auto event = [](float x, int32_t collider, int32_t body) {
        return ParticleCollisionEvent{Vector3f(x, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -x, 0), collider, body};
    };
    readable.push_back(event(1, 11, bodyA));
    readable.push_back(event(2, 12, bodyA));
    readable.push_back(event(3, 13, bodyB));
    readable.push_back(event(4, 14, bodyA));
    readable.push_back(event(5, 15, 987654));
    // Goes into the list being written. If a read took the wrong list, this event would show up
    // under b as x = 9.
    ps.collisionEvents[ps.currentCollisionEventList].push_back(event(9, 19, bodyB));

    // The size counts the whole readable list, including other objects' events and the one whose
    // body is gone, so an array of that length holds whatever a single object can have.
    EXPECT_EQ(5.0f, Get(system, "safeCollisionEventSize"));
    struct Case
    {
        GameObject* gameObject;
        int32_t length;
        const char* expected;
    };
    // Reading returns the first run of neighbouring events of the object: a gets x = 1 and 2, but
    // not x = 4, which comes after b's event. The array length cuts the run short, down to nothing
    // for length 0, and an object without events gets 0.
    const Case cases[] = {
        {a, 4, "2 (1,0,0)(0,1,0)(0,-1,0)#11 (2,0,0)(0,1,0)(0,-2,0)#12"},
        {a, 1, "1 (1,0,0)(0,1,0)(0,-1,0)#11"},
        {b, 4, "1 (3,0,0)(0,1,0)(0,-3,0)#13"},
        {b, 0, "0"},
        {system->GetGameObjectPtr(), 4, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gameObject->GetName() << " " << c.length);
        int32_t length = c.length;
        void* arguments[3] = {Wrap(system), Wrap(c.gameObject), &length};
        EXPECT_EQ(c.expected, ManagedText(CallStatic("ParticleSystemCases", "Events", arguments)));
    }

    // The collider lookup takes any object; 0 and unknown IDs give none.
    int32_t transformID = bodyA;
    int32_t none = 0;
    int32_t unknown = 987654;
    for (int32_t* id : {&transformID, &none, &unknown})
    {
        void* arguments[1] = {id};
        // The pointer comparison picks the one ID that exists. It belongs to a Transform, which
        // shows that the lookup does not insist on a collider.
        EXPECT_EQ(id == &transformID ? "Transform" : "null",
                  ManagedText(CallStatic("ParticleSystemCases", "LookUp", arguments)));
    }
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(CallStatic("ParticleSystemCases", "NoCollider"))));
}

TEST_F(ParticleSystemScripts, ADestroyedSystemRaisesNullReferenceException)
{
    ParticleSystem* live = MakeSystem("live");
    ParticleSystem* dead = MakeSystem("dead");
    ASSERT_NE(nullptr, live);
    ASSERT_NE(nullptr, dead);
    // Wrapped before the destroy, because the managed object has to outlive the native one. From
    // the next line on dead is a dangling pointer and only its wrapper is used.
    void* arguments[2] = {Wrap(dead), Wrap(live)};
    DestroyObjectHighLevel(dead->GetGameObjectPtr());
    LogCapture log(LogCapture::kQuietConsole);
    const std::string raised = "NullReferenceException()";
    std::string expected = raised;
    // Eight more after the first, so nine refusals joined by single spaces.
    for (int i = 0; i < 8; ++i)
        expected += " " + raised;
    EXPECT_EQ(expected, ManagedText(CallStatic("ParticleSystemCases", "Refusals", arguments)));
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
}

TEST_F(ParticleSystemScripts, AFallingParticleOfALoadedSystemFollowsTheSemiImplicitSum)
{
    ScopedGravityOnlyPhysics gravity(Vector3f(0.0f, -9.81f, 0.0f));
    // Equal to dt below, so that each step asked for by the script is one step of 0.02 s.
    GetTimeManagerPtr()->SetFixedDeltaTime(0.02f);
    ParticleSystem stored(kMemBaseObject, kCreateObjectDefault);
    {
        ParticleSystemCore& core = stored.GetCore();
        // Keeps the loaded system from starting by itself, so that the script's particle starts
        // from time 0.
        core.GetReadOnlyState().playOnAwake = false;
        core.GetReadOnlyState().randomSeed = 1234;
        stored.GetShapeModule().SetEnabled(false);
        // With emission off, stepping adds no particles of its own beside the one being followed.
        core.GetEmissionModule().SetEnabled(false);
        InitialModule& initial = core.GetInitialModule();
        initial.startSpeed.scalar = 2.0f;
        initial.startLifetime.scalar = 5.0f;
        initial.startSize.scalar = 1.0f;
        initial.gravityModifier = 1.0f;
    }
    ParticleSystem* system = LoadSystem("falling", stored);
    ASSERT_NE(nullptr, system);
    // Shows that the setting came through the level file; a lost modifier would otherwise appear
    // only as a wrong fall.
    EXPECT_EQ(1.0f, system->GetCore().GetInitialModule().gravityModifier);

    const int32_t steps = 10;
    const float dt = 0.02f;
    int32_t stepCount = steps;
    float step = dt;
    void* arguments[3] = {Wrap(system), &stepCount, &step};
    MonoObject* result = CallStatic("ParticleSystemCases", "Fall", arguments);
    ASSERT_NE(nullptr, result);
    MonoArray* values = reinterpret_cast<MonoArray*>(result);
    ASSERT_EQ(steps * 3, GetScriptingArrayLength(values));
    const float* got = GetScriptingArrayElements<float>(values);
    // Velocity first, then position with the new velocity, step by step in float.
    const float dv = -9.81f * 1.0f * dt;
    // This repeats the engine's arithmetic in the same order and in float. One step of gravity is
    // -0.1962, so the first step gives vy = -0.1962, y = -0.003924 and z = 0.04.
    float vy = 0.0f, y = 0.0f, z = 0.0f;
    for (int i = 0; i < steps; ++i)
    {
        SCOPED_TRACE(i);
        vy += dv;
        y += vy * dt;
        z += 2.0f * dt;
        // The script writes y, z and vy for each step, in that order.
        EXPECT_FLOAT_EQ(y, got[i * 3]);
        EXPECT_FLOAT_EQ(z, got[i * 3 + 1]);
        EXPECT_FLOAT_EQ(vy, got[i * 3 + 2]);
    }
    // The closed form of the same sum: y_k = dv dt k (k + 1) / 2.
    EXPECT_NEAR(dv * dt * steps * (steps + 1) / 2.0f, got[(steps - 1) * 3], 1e-5f);
}

TEST_F(ParticleSystemScripts, RateTenInFixedStepsOfFiftyMillisecondsOfALoadedSystem)
{
    // One 0.05 s call is then one fixed step. TearDown puts the usual 0.02 back.
    GetTimeManagerPtr()->SetFixedDeltaTime(0.05f);
    ParticleSystem stored(kMemBaseObject, kCreateObjectDefault);
    {
        ParticleSystemCore& core = stored.GetCore();
        core.GetReadOnlyState().playOnAwake = false;
        core.GetReadOnlyState().randomSeed = 99;
        core.GetEmissionModule().rate.scalar = 10.0f;
        core.GetInitialModule().startLifetime.scalar = 5.0f;
    }
    ParticleSystem* system = LoadSystem("rate", stored);
    ASSERT_NE(nullptr, system);
    int32_t steps = 6;
    float dt = 0.05f;
    void* arguments[3] = {Wrap(system), &steps, &dt};
    // Each step earns 10 * 0.05 = 0.5 of a particle, so a whole one is due at every second step.
    EXPECT_EQ("0,1,0,1,0,1", ManagedText(CallStatic("ParticleSystemCases", "Counts", arguments)));
}

TEST_F(ParticleSystemScripts, ValuesThatAreNotNumbersOrHugeStillEndEveryCallWithinTheCap)
{
    ParticleSystem* system = MakeSystem("hostile");
    ASSERT_NE(nullptr, system);
    // Close to the largest float but still finite, so a test for infinity alone does not catch it,
    // while adding to it or multiplying it may overflow.
    const float big = 3.0e38f;
    struct Case
    {
        const char* setting;
        float value;
        float t;
        bool restart;
    };
    const Case cases[] = {
        {"", 0.0f, NAN, true},
        {"", 0.0f, NAN, false},
        {"", 0.0f, INFINITY, true},
        {"", 0.0f, INFINITY, false},
        {"", 0.0f, big, true},
        {"", 0.0f, big, false},
        {"", 0.0f, -1.0f, true},
        {"time", NAN, 0.1f, false},
        {"time", big, 0.1f, false},
        {"playbackSpeed", INFINITY, 0.1f, false},
        {"playbackSpeed", NAN, 0.1f, true},
        {"startDelay", INFINITY, 0.1f, true},
        {"startLifetime", NAN, 0.5f, true},
        {"startSpeed", INFINITY, 0.1f, false},
        {"emissionRate", big, 0.1f, false},
        {"emissionRate", NAN, 0.1f, true},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.value << " " << c.t << " " << c.restart);
        // Sane settings first, so each case changes one thing.
        system->GetCore().GetReadOnlyState().speed = 1.0f;
        system->GetCore().GetReadOnlyState().startDelay = 0.0f;
        system->GetCore().GetState().t = 0.0f;
        float value = c.value, t = c.t;
        mono_bool restart = c.restart;
        void* arguments[5] = {Wrap(system), ManagedString(c.setting), &value, &t, &restart};
        // That the call returns at all is half of the check, since a loop driven by such a time or
        // rate might never end. A null result becomes INT32_MIN and fails the lower bound.
        const int32_t count = IntResult(CallStatic("ParticleSystemCases", "SetAndSimulate", arguments));
        EXPECT_GE(count, 0);
        // The cap is left alone in this test, so 1000 is the one the system starts with.
        EXPECT_LE(count, 1000);
    }
}
