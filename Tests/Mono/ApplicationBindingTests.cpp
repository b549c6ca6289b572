// The Debug, Display, Random, PlayerPrefs and Application bindings driven from real C#.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/SystemLanguage.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Mono/InternalCallTestSupport.h"

// Calls static C# probe methods through Mono and checks what the engine's script bindings return,
// log or leave behind in native state. A test packs its arguments into a pointer array, runs a
// probe through Call, and reads the boxed result with Unbox or the string result with TextOf.
// Service hooks, the random state, the preferences store, the current directory and the
// environment are shared by the whole process, so tests set what they depend on first and put it
// back afterwards. Expected random values come from a native copy of the generator that must draw
// in step with the scripts.
extern char** environ;

std::string GetScriptPersistentDataPath();
std::string GetScriptTemporaryCachePath();

namespace
{
// Arguments follow Mono's invoke convention: value types are passed by the address of a local,
// strings as the object pointer itself. The locals must therefore outlive the call, and changing
// one changes what the next call with the same array receives.
MonoObject* Call(const char* className, const char* method, void** args = nullptr, MonoObject** exception = nullptr)
{
    return InvokeStatic(GetScriptTestImage(), "KavraTests", className, method, args, exception);
}

MonoString* Text(const char* text)
{
    return mono_string_new(GetScriptTestDomain(), text);
}

template<class T>
T Unbox(MonoObject* result)
{
    // Value-initialised so that a null result still gives a defined zero. The failure recorded
    // below is not fatal, so the caller goes on and compares against that zero.
    T value{};
    if (result != nullptr)
        memcpy(&value, mono_object_unbox(result), sizeof(T));
    else
        ADD_FAILURE() << "no result";
    return value;
}

std::string TextOf(MonoObject* result)
{
    // The cast is unchecked, so only results of probe methods that return a string may be passed
    // here.
    return ToUTF8(reinterpret_cast<MonoString*>(result));
}

// --- Debug ---

TEST(DebugBindings, LogLevelsWriteScriptEntriesWithTheirModesFileLineAndContext)
{
    // Levels 0 and 1 have modes of their own, while 2, 3 and the out-of-range -1 all expect the
    // error mode 0x4100. Nonzero context IDs are tried with a negative and a positive number,
    // since neither has to belong to a live object.
    const struct
    {
        int32_t level;
        int32_t contextID;
        int32_t mode;
        LogType type;
    } cases[] = {
        {0, 0, 0x4400, LogType::Log},
        {1, 0, 0x4200, LogType::Warning},
        {2, 0, 0x4100, LogType::Error},
        {3, 0, 0x4100, LogType::Error},
        {-1, 0, 0x4100, LogType::Error},
        // A wrapper whose object is gone still names its last instance ID.
        {0, -4242, 0x4400, LogType::Log},
        {2, 1234, 0x4100, LogType::Error},
    };
    for (const auto& row : cases)
    {
        // A capture per row makes the count of 1 below speak for this call alone.
        LogCapture log(LogCapture::kQuietConsole);
        // Copied out of the const row because the argument array holds pointers to non-const data.
        int32_t level = row.level;
        int32_t contextID = row.contextID;
        void* args[] = {&level, Text("script says hi"), &contextID};
        Call("DebugProbe", "LogAtLevel", args);
        // Fatal on purpose: with no entry captured, reading element 0 below would go past the end.
        ASSERT_EQ(log.Count(), 1) << row.level;
        const LogEntry entry = log.Entries()[0];
        EXPECT_EQ(entry.text, "script says hi");
        EXPECT_EQ(entry.mode, row.mode) << row.level;
        EXPECT_EQ(entry.Type(), row.type) << row.level;
        // The same file and line are expected for every level, so a change to the place they name
        // has to be followed here.
        EXPECT_EQ(entry.file, "artifacts/RarUdarivorarIdivevGenerated/KavraEngineDebug");
        EXPECT_EQ(entry.line, 53);
        EXPECT_EQ(entry.errorNum, 0);
        EXPECT_EQ(entry.instanceID, row.contextID) << row.level;
    }
}

TEST(DebugBindings, PublicLogCallsReachThePlayerLog)
{
    const struct
    {
        const char* method;
        // Decides only the expected ID. The argument array carries 77 for all rows, but the
        // methods without a context must log instance ID 0.
        bool withContext;
        const char* text;
        int32_t mode;
    } cases[] = {
        {"Log", false, "plain", 0x4400},
        {"LogWarning", true, "careful", 0x4200},
        {"LogError", false, "broken", 0x4100},
    };
    for (const auto& row : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        int32_t contextID = 77;
        void* args[] = {Text(row.text), &contextID};
        Call("DebugProbe", row.method, args);
        ASSERT_EQ(log.Count(), 1) << row.method;
        EXPECT_EQ(log.Entries()[0].text, row.text);
        EXPECT_EQ(log.Entries()[0].mode, row.mode);
        EXPECT_EQ(log.Entries()[0].instanceID, row.withContext ? 77 : 0);
    }
    // Null is logged as the word "Null", not as an empty text and not as an exception.
    LogCapture log(LogCapture::kQuietConsole);
    Call("DebugProbe", "LogNull");
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Entries()[0].text, "Null");
}

TEST(DebugBindings, LogExceptionLogsTheManagedExceptionWithItsContext)
{
    // 0 stands for a call without a context object; 9876 must come back unchanged in the entry.
    for (int32_t contextID : {0, 9876})
    {
        LogCapture log(LogCapture::kQuietConsole);
        void* args[] = {Text("gone wrong"), &contextID};
        Call("DebugProbe", "LogException", args);
        // At least one entry is enough, since only the first is examined. The text is searched,
        // not compared whole, which leaves room for more around the exception's type and message.
        ASSERT_GE(log.Count(), 1);
        const LogEntry entry = log.Entries()[0];
        EXPECT_NE(entry.text.find("InvalidOperationException: gone wrong"), std::string::npos) << entry.text << "|" << entry.mode;
        EXPECT_EQ(entry.Type(), LogType::Exception) << entry.mode;
        EXPECT_EQ(entry.instanceID, contextID);
    }
}

bool DebugBuildHook()
{
    return true;
}

TEST(DebugBindings, FixedAnswersAndTheBuildSettingsDebugFlag)
{
    LogCapture log;
    EXPECT_FALSE(Unbox<mono_bool>(Call("DebugProbe", "FixedAnswers")));
    // Asked before any hook is installed here: without one the answer is false. The same call must
    // turn true once the hook is in place, which shows that the flag is looked up on each call and
    // not remembered.
    EXPECT_FALSE(Unbox<mono_bool>(Call("DebugProbe", "IsDebugBuild")));
    ApplicationServiceHooks hooks;
    hooks.isDebugBuild = &DebugBuildHook;
    SetApplicationServiceHooks(hooks);
    EXPECT_TRUE(Unbox<mono_bool>(Call("DebugProbe", "IsDebugBuild")));
    // The hooks are process-wide, so an empty set goes back in; otherwise later tests would still
    // see a debug build.
    SetApplicationServiceHooks(ApplicationServiceHooks());
    EXPECT_EQ(log.Count(), 0) << log.Text();
}

// --- Display ---

bool s_FullScreen = false;
int32_t ScreenWidth() { return 1280; }
int32_t ScreenHeight() { return 720; }
// Reads the flag at call time, so the display test can flip the state between two requests without
// installing its hooks again.
bool FullScreen() { return s_FullScreen; }

TEST(DisplayBindings, TheOneDisplayIsTheScreen)
{
    ApplicationServiceHooks hooks;
    hooks.getScreenWidth = &ScreenWidth;
    hooks.getScreenHeight = &ScreenHeight;
    hooks.isFullScreen = &FullScreen;
    SetApplicationServiceHooks(hooks);

    // System and rendering sizes share their expected numbers because both come from the same two
    // screen hooks.
    const struct
    {
        const char* getter;
        int32_t expected;
    } sizes[] = {
        {"SystemWidth", 1280},
        {"SystemHeight", 720},
        {"RenderingWidth", 1280},
        {"RenderingHeight", 720},
    };
    for (const auto& row : sizes)
        EXPECT_EQ(Unbox<int32_t>(Call("DebugProbe", row.getter)), row.expected) << row.getter;

    // The request keeps whatever full-screen state the screen has now.
    for (bool fullScreen : {true, false})
    {
        // Has to be set before the request is made, because the request takes the state over at
        // that moment.
        s_FullScreen = fullScreen;
        // The height differs between the passes, 600 and then 601, so the second pass cannot
        // succeed on a request left over from the first.
        int32_t width = 800, height = fullScreen ? 600 : 601;
        void* args[] = {&width, &height};
        Call("DebugProbe", "SetRenderingResolution", args);
        const ResolutionRequest request = GetLastResolutionRequest();
        EXPECT_EQ(request.width, 800);
        EXPECT_EQ(request.height, height);
        EXPECT_EQ(request.fullScreen, fullScreen);
        // The script call gives no refresh rate, and the request carries 0 for it.
        EXPECT_EQ(request.refreshRate, 0);
    }
    SetApplicationServiceHooks(ApplicationServiceHooks());
}

TEST(DisplayBindings, RenderingBuffersClearThePointersAndKeepTheInstanceIDs)
{
    // Different numbers with different signs show up a swap of the two buffers as well as a lost
    // sign.
    int32_t colorID = 31, depthID = -8;
    void* args[] = {&colorID, &depthID};
    EXPECT_EQ(TextOf(Call("DebugProbe", "RenderingBuffers", args)), "31 -8 True");
}

// --- Random ---

// The generator as scripts see it, for expected values.
struct ReferenceRandom
{
    // Holds the 128-bit state with the oldest word first. One draw drops s[0], moves the others
    // down and puts the new word in s[3].
    uint32_t s[4];
    // Expands one seed into four words, each computed from the one before, modulo 2^32. Seed 0
    // gives 0, 1, 1812433254 and so on. The added 1 matters there: from an all-zero state an
    // xorshift generator would return 0 for ever.
    explicit ReferenceRandom(uint32_t seed)
    {
        s[0] = seed;
        for (int i = 1; i < 4; ++i)
            s[i] = s[i - 1] * 1812433253u + 1u;
    }
    uint32_t Draw()
    {
        // Taken from the oldest word before the shift below overwrites it. When s[3] is assigned,
        // it still holds its old value, which the new word mixes in.
        uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
    // Uses the low 23 bits only, scaled so that both ends are possible: all bits clear gives 0 and
    // all bits set, 8388607, gives 1.
    float Float() { return float(Draw() & 0x7FFFFFu) * (1.0f / 8388607.0f); }
};

// Restarts the state that all the random probes share, so a ReferenceRandom built from the same
// number predicts the draws that follow.
void SeedRandom(int32_t seed)
{
    void* args[] = {&seed};
    Call("RandomProbe", "SetSeed", args);
}

int32_t RangeInt(int32_t min, int32_t max)
{
    void* args[] = {&min, &max};
    return Unbox<int32_t>(Call("RandomProbe", "RangeInt", args));
}

float RangeFloat(float min, float max)
{
    void* args[] = {&min, &max};
    return Unbox<float>(Call("RandomProbe", "RangeFloat", args));
}

TEST(RandomBindings, SeedReadsTheFirstStateWord)
{
    SeedRandom(42);
    EXPECT_EQ(Unbox<int32_t>(Call("RandomProbe", "GetSeed")), 42);
    // The value itself is not needed; the call is there to advance the state by one draw.
    Call("RandomProbe", "Value");
    // After one draw the second state word has moved to the front, so the seed reads as 42 *
    // 1812433253 + 1 modulo 2^32, which is 3107752595, or -1187214701 as a signed number.
    EXPECT_EQ(Unbox<int32_t>(Call("RandomProbe", "GetSeed")), (int32_t)(42u * 1812433253u + 1u));
}

TEST(RandomBindings, DrawsFollowTheXorshiftSequence)
{
    const int32_t seeds[] = {42, 0, -1, 123456789};
    for (int32_t seed : seeds)
    {
        // Both generators start from the same seed and must use the same number of draws. Each of
        // the four checks below takes exactly one from either side, so adding or removing a check
        // on one side alone breaks the ones after it.
        ReferenceRandom expected((uint32_t)seed);
        SeedRandom(seed);
        EXPECT_EQ(Unbox<float>(Call("RandomProbe", "Value")), expected.Float()) << seed;
        // Kept in a variable because the formula below uses it twice, and a second Float() would
        // be a second draw.
        const float f = expected.Float();
        // The fraction weighs the minimum, not the maximum: f = 0.25 gives -0.75 + 5.25 = 4.5, and
        // f = 0 gives 7.
        EXPECT_EQ(RangeFloat(-3.0f, 7.0f), -3.0f * f + 7.0f * (1.0f - f)) << seed;
        // The upper end is excluded: a draw of 37 gives 10 + 37 % 10 = 17, and 20 cannot come up.
        EXPECT_EQ(RangeInt(10, 20), (int32_t)(10u + expected.Draw() % 10u)) << seed;
        // With the ends reversed the result counts down from the first one: a draw of 10 gives 0 -
        // 10 % 7 = -3. The results run from 0 to -6, and -7 is excluded.
        EXPECT_EQ(RangeInt(0, -7), (int32_t)(0u - expected.Draw() % 7u)) << seed;
    }
}

TEST(RandomBindings, IntegerRangesTable)
{
    // Equal ends return the end without drawing.
    SeedRandom(5);
    EXPECT_EQ(RangeInt(5, 5), 5);
    // A draw would have moved the second state word to the front, so reading 5 again proves that
    // none took place.
    EXPECT_EQ(Unbox<int32_t>(Call("RandomProbe", "GetSeed")), 5);

    // In each row the end given first can come up and the end given second cannot: 10 to 0 covers
    // 1 to 10, and -3 to 3 covers -3 to 2.
    const struct
    {
        int32_t min, max;
        int64_t low, high; // inclusive bounds of every result
    } cases[] = {
        {10, 0, 1, 10},
        {-3, 3, -3, 2},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1},
        {INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX},
        {-2000000000, 2000000000, -2000000000, 1999999999},
    };
    for (const auto& row : cases)
    {
        // The same seed for every row makes a failure repeatable and independent of the rows
        // before it.
        SeedRandom(2024);
        for (int i = 0; i < 200; ++i)
        {
            const int32_t value = RangeInt(row.min, row.max);
            // Fatal checks stop at the first value out of bounds, where one wrong formula could
            // otherwise report up to 200 failures.
            ASSERT_GE(value, row.low) << row.min << " " << row.max;
            ASSERT_LE(value, row.high) << row.min << " " << row.max;
        }
    }

    // Spans above 2^31 are exact unsigned arithmetic on the full draw.
    for (int32_t seed : {1, 99, -77})
    {
        ReferenceRandom expected((uint32_t)seed);
        SeedRandom(seed);
        // Computed in unsigned arithmetic because the signed difference would overflow. The result
        // is 4294967295, one less than 2^32.
        const uint32_t span = (uint32_t)INT32_MAX - (uint32_t)INT32_MIN;
        EXPECT_EQ(RangeInt(INT32_MIN, INT32_MAX), (int32_t)((uint32_t)INT32_MIN + expected.Draw() % span));
        // The distance between the ends is 4000000000, which fits 32 bits only when unsigned. A
        // draw of 3000000000 gives 2000000000 - 3000000000, which wraps and reads as -1000000000
        // after the cast.
        EXPECT_EQ(RangeInt(2000000000, -2000000000), (int32_t)(2000000000u - expected.Draw() % 4000000000u));
    }
}

TEST(RandomBindings, FloatRangeEnds)
{
    EXPECT_EQ(RangeFloat(2.0f, 2.0f), 2.0f);
    // A seed whose first draw has its low 23 bits clear: f = 0 gives max.
    uint32_t seed = 0;
    // Every candidate gets a generator of its own, since only the first draw after seeding counts.
    // Twenty-three clear bits come up about once in 8.4 million draws, so the search may take
    // millions of steps; it stays native and calls no script.
    while ((ReferenceRandom(seed).Draw() & 0x7FFFFFu) != 0)
        ++seed;
    SeedRandom((int32_t)seed);
    // The maximum is reachable here, unlike in the integer ranges: -1.5 * 0 + 4 * (1 - 0) is
    // exactly 4.
    EXPECT_EQ(RangeFloat(-1.5f, 4.0f), 4.0f);
}

TEST(RandomBindings, VectorsAndRotationsAreUnitSizedAndRepeatable)
{
    // Seeded once for all the rounds, so the 50 passes check different values that are still the
    // same in every run.
    SeedRandom(7);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f on = Unbox<Vector3f>(Call("RandomProbe", "OnUnitSphere"));
        EXPECT_NEAR(std::sqrt(on.x * on.x + on.y * on.y + on.z * on.z), 1.0f, 1e-4f);
        const Vector3f in = Unbox<Vector3f>(Call("RandomProbe", "InsideUnitSphere"));
        // Points inside the sphere and the circle have only an upper bound on their length; the
        // small allowance covers float rounding.
        EXPECT_LE(std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z), 1.0f + 1e-4f);
        const Vector2f circle = Unbox<Vector2f>(Call("RandomProbe", "InsideUnitCircle"));
        EXPECT_LE(std::sqrt(circle.x * circle.x + circle.y * circle.y), 1.0f + 1e-4f);
        for (const char* method : {"Rotation", "RotationUniform"})
        {
            const Quaternionf q = Unbox<Quaternionf>(Call("RandomProbe", method));
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f) << method;
            // q and -q describe the same rotation; the bindings are expected to return the one
            // whose w is not negative.
            EXPECT_GE(q.w, 0.0f) << method;
        }
    }

    // The exact values of the first onUnitSphere after a seed.
    ReferenceRandom expected(11);
    SeedRandom(11);
    // Height first, then angle: the binding draws in this order, and swapping these two statements
    // would pair each with the wrong draw. The formula is the float range from -1 to 1, as -f + (1
    // - f) equals 1 - 2f.
    const float z = 1.0f - 2.0f * expected.Float();
    // The float range from 0 to a full turn: the minimum's term vanishes and the maximum is
    // weighted by 1 - f.
    const float angle = 6.2831855f * (1.0f - expected.Float());
    // The radius of the circle at height z that keeps the vector's length at 1; for z = 0.6 it is
    // 0.8.
    const float r = std::sqrt(1.0f - z * z);
    const Vector3f on = Unbox<Vector3f>(Call("RandomProbe", "OnUnitSphere"));
    EXPECT_FLOAT_EQ(on.x, std::cos(angle) * r);
    EXPECT_FLOAT_EQ(on.y, std::sin(angle) * r);
    EXPECT_FLOAT_EQ(on.z, z);

    // Every call shares one state: two passes after one seed match.
    int32_t seed = 1234;
    void* args[] = {&seed};
    const std::string first = TextOf(Call("RandomProbe", "Sequence", args));
    EXPECT_EQ(TextOf(Call("RandomProbe", "Sequence", args)), first);
    // The array holds the address of seed, so this assignment alone changes what the next call
    // receives.
    seed = 1235;
    EXPECT_NE(TextOf(Call("RandomProbe", "Sequence", args)), first);
}

// --- PlayerPrefs ---

// A fresh configuration folder for the store, read anew.
class PlayerPrefsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The variable has to name the new folder before the store is reset, so that its next use
        // reads from there and not from the user's own preferences.
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Path().c_str());
        PlayerPrefs::ResetForTests();
    }
    // Drops the values held for this folder, so the next test does not start with them.
    void TearDown() override { PlayerPrefs::ResetForTests(); }

    // The setters and getters below go through the script API, never through the native store
    // directly, so each check covers the binding as well.
    static void SetInt(const char* key, int32_t value)
    {
        void* args[] = {Text(key), &value};
        Call("PlayerPrefsProbe", "SetInt", args);
    }
    static void SetFloat(const char* key, float value)
    {
        void* args[] = {Text(key), &value};
        Call("PlayerPrefsProbe", "SetFloat", args);
    }
    static void SetString(const char* key, const char* value)
    {
        void* args[] = {Text(key), Text(value)};
        Call("PlayerPrefsProbe", "SetString", args);
    }
    static int32_t GetInt(const char* key, int32_t defaultValue)
    {
        void* args[] = {Text(key), &defaultValue};
        return Unbox<int32_t>(Call("PlayerPrefsProbe", "GetInt", args));
    }
    static float GetFloat(const char* key, float defaultValue)
    {
        void* args[] = {Text(key), &defaultValue};
        return Unbox<float>(Call("PlayerPrefsProbe", "GetFloat", args));
    }
    static std::string GetString(const char* key, const char* defaultValue)
    {
        void* args[] = {Text(key), Text(defaultValue)};
        return TextOf(Call("PlayerPrefsProbe", "GetString", args));
    }
    static bool HasKey(const char* key)
    {
        void* args[] = {Text(key)};
        return Unbox<mono_bool>(Call("PlayerPrefsProbe", "HasKey", args)) != 0;
    }

    TempFolder m_Folder;
    // Declared after m_Folder and therefore destroyed before it, while the folder it names still
    // exists.
    EnvironmentOverride m_Environment;
};

TEST_F(PlayerPrefsFixture, ValuesAreTypedAndAnAtSignNamesTheUnderscoreEntry)
{
    // One value of each type, and an integer whose key has an at sign. The table then reads each
    // key as all three types.
    SetFloat("f", 1.5f);
    SetInt("i", 3);
    SetString("s", "text");
    SetInt("a@b", 9);

    const struct
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        // Only the stored type answers; the others give the caller's default (7, 0.5, "dflt").
        {"f", 7, 1.5f, "dflt"},
        {"i", 3, 0.5f, "dflt"},
        {"s", 7, 0.5f, "text"},
        {"a_b", 9, 0.5f, "dflt"},
        {"a@b", 9, 0.5f, "dflt"},
        {"missing", 7, 0.5f, "dflt"},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(GetInt(row.key, 7), row.asInt) << row.key;
        EXPECT_EQ(GetFloat(row.key, 0.5f), row.asFloat) << row.key;
        EXPECT_EQ(GetString(row.key, "dflt"), row.asString) << row.key;
        // A key exists whatever its type, even where two of the three getters fall back to their
        // defaults.
        EXPECT_EQ(HasKey(row.key), std::string(row.key) != "missing") << row.key;
    }

    // Stores a string over an integer. There is one entry per key, so the old value is gone and
    // the integer getter below returns its default of -1.
    SetString("a_b", "replaced");
    EXPECT_EQ(GetString("a@b", ""), "replaced");
    EXPECT_EQ(GetInt("a@b", -1), -1);

    // Deletes through the at-sign spelling and checks through the underscore one, as both name the
    // same entry.
    void* deleteArgs[] = {Text("a@b")};
    Call("PlayerPrefsProbe", "DeleteKey", deleteArgs);
    EXPECT_FALSE(HasKey("a_b"));
    EXPECT_TRUE(HasKey("f"));
    Call("PlayerPrefsProbe", "DeleteAll");
    for (const char* key : {"f", "i", "s"})
        EXPECT_FALSE(HasKey(key)) << key;
}

TEST_F(PlayerPrefsFixture, RefusedValuesRaisePlayerPrefsExceptionAndLeaveTheStore)
{
    // Stored first so that the refused write has an older value it could damage.
    SetString("big", "small");
    // One value larger than the whole store may hold.
    int32_t length = (int32_t)PlayerPrefs::kMaxStoreBytes;
    // Keeps the address of length, so the assignment further down makes the same array ask for the
    // smaller size.
    void* args[] = {Text("big"), &length};
    EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "SetStringOfLength", args)),
              "PlayerPrefsException: Could not store preference value");
    EXPECT_EQ(GetString("big", ""), "small");

    // Values that fit together, then one that would pass the limit.
    length = (int32_t)PlayerPrefs::kMaxStoreBytes / 2;
    EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "SetStringOfLength", args)), "none");
    // The first half already belongs to "big". This second half is of the same size and is refused
    // only because of what the store holds by then.
    void* otherArgs[] = {Text("other"), &length};
    EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "SetStringOfLength", otherArgs)),
              "PlayerPrefsException: Could not store preference value");
    EXPECT_FALSE(HasKey("other"));
    // Replacing the large value with one of the same size is no growth.
    EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "SetStringOfLength", args)), "none");
    // Frees the space taken by "big"; the write that was refused above then succeeds with
    // unchanged arguments.
    Call("PlayerPrefsProbe", "DeleteKey", args);
    EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "SetStringOfLength", otherArgs)), "none");
}

TEST_F(PlayerPrefsFixture, WithoutAConfigurationFolderSettersAreRefused)
{
    // Both variables have to go, since HOME is the usual fallback when XDG_CONFIG_HOME is not set.
    // The reset comes after them so that the folder is looked up again.
    m_Environment.Unset("XDG_CONFIG_HOME");
    m_Environment.Unset("HOME");
    PlayerPrefs::ResetForTests();
    int32_t value = 5;
    void* args[] = {Text("k"), &value};
    EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "TrySetIntForException", args)),
              "PlayerPrefsException: Could not store preference value");
    // The refused value is not kept in memory either: the getter answers with its default.
    EXPECT_EQ(GetInt("k", -1), -1);
}

// Runs this test program again with the filter and mode given; its exit status.
int RunChildProcess(const char* filter, const char* mode, const std::string& configFolder)
{
    char exe[4096];
    // readlink does not end its result with a null character. One byte of the buffer is held back
    // so that the terminator below has room even for a path that fills the rest.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        return -1;
    exe[length] = '\0';
    const std::string filterArgument = std::string("--gtest_filter=") + filter;
    char* argv[] = {exe, const_cast<char*>(filterArgument.c_str()), nullptr};
    // Copies the environment without the two variables that are set below. Leaving the inherited
    // ones in would create duplicates, and which of them the child reads would be uncertain. The
    // lengths 16 and 18 include the equals sign, so longer names with the same beginning are kept.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && strncmp(*e, "KAVRA_PREFS_CHILD=", 18) != 0)
            variables.push_back(*e);
    variables.push_back("XDG_CONFIG_HOME=" + configFolder);
    variables.push_back(std::string("KAVRA_PREFS_CHILD=") + mode);
    // Pointers are collected only once variables is complete, because adding to the vector may
    // move its strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of -1, so anything other than 0 means that no
    // child was started.
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only that case is tried again.
    while (waitpid(pid, &status, 0) == -1)
        if (errno != EINTR)
            return -1;
    // Death by a signal becomes 128 plus its number, for example 137 for signal 9, so a crashed
    // child can never look like a 0 exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child half of the restart test: a separate player process that writes or reads through the
// script API. Skipped unless the parent started it.
TEST(PlayerPrefsChild, WriteOrRead)
{
    // The variable is what tells a child from an ordinary run, in which this test is skipped.
    const std::string mode = GetEnvironmentString("KAVRA_PREFS_CHILD");
    if (mode.empty())
        GTEST_SKIP() << "only run by PlayerPrefsSurvive";
    if (mode == "write")
        Call("PlayerPrefsProbe", "WriteSession");
    else
        EXPECT_EQ(TextOf(Call("PlayerPrefsProbe", "ReadSession")), "ok");
}

TEST(PlayerPrefsSurvive, ValuesWrittenByOneProcessAreReadByTheNext)
{
    TempFolder config;
    // Both children get the same folder and share nothing else, so the values can only travel
    // through the file. The filter spells out the child test's name and has to follow if that is
    // renamed.
    ASSERT_EQ(RunChildProcess("PlayerPrefsChild.WriteOrRead", "write", config.Path()), 0);
    // The store is a file in the player's configuration folder.
    struct stat info;
    EXPECT_EQ(stat((config.Path() + "/kavra/_/_/PlayerPrefs.prefs").c_str(), &info), 0);
    ASSERT_EQ(RunChildProcess("PlayerPrefsChild.WriteOrRead", "read", config.Path()), 0);
}

// --- Application ---

TEST(ApplicationBindings, QuitSetsAndCancelQuitClearsTheQuitRequest)
{
    // The flag is shared by the process; clearing it first proves that the script's Quit is what
    // sets it.
    SetApplicationQuitRequested(false);
    Call("ApplicationProbe", "Quit");
    EXPECT_TRUE(IsApplicationQuitRequested());
    Call("ApplicationProbe", "CancelQuit");
    EXPECT_FALSE(IsApplicationQuitRequested());
}

TEST(ApplicationBindings, SettingsStoredAsGiven)
{
    // Zero and negative rates come back as they went in: the binding neither clamps nor rejects
    // them.
    for (int32_t rate : {60, 0, -1, -30})
    {
        void* args[] = {&rate};
        Call("ApplicationProbe", "SetTargetFrameRate", args);
        EXPECT_EQ(Unbox<int32_t>(Call("ApplicationProbe", "GetTargetFrameRate")), rate);
    }
    for (mono_bool run : {1, 0})
    {
        void* args[] = {&run};
        Call("ApplicationProbe", "SetRunInBackground", args);
        EXPECT_EQ(Unbox<mono_bool>(Call("ApplicationProbe", "GetRunInBackground")), run);
    }
}

TEST(ApplicationBindings, CaptureScreenshotClampsTheFactorAndAnchorsRelativeNames)
{
    // Relative names are taken from the engine's current directory (the data folder).
    const std::string saved = GetCurrentDirectory();
    // The bindings resolve names against this directory, so the expected paths below are built
    // from the same text.
    SetCurrentDirectory("/data/folder");
    const char* cwd = "/data/folder";
    // The factor is held to the range 0 to 16: 40 becomes 16, -2 becomes 0 and 3 stays. An
    // absolute name is kept as it is.
    const struct
    {
        const char* name;
        int32_t superSize;
        std::string path;
        int32_t stored;
    } cases[] = {
        {"shot.png", 40, std::string(cwd) + "/shot.png", 16},
        {"/tmp/abs.png", -2, "/tmp/abs.png", 0},
        {"dir/x.png", 3, std::string(cwd) + "/dir/x.png", 3},
    };
    for (const auto& row : cases)
    {
        int32_t superSize = row.superSize;
        void* args[] = {Text(row.name), &superSize};
        Call("ApplicationProbe", "CaptureScreenshot", args);
        // Peeking leaves the request in place, and each row's request replaces the one before, so
        // the third is the one taken at the end.
        EXPECT_TRUE(PeekScreenshotRequest().pending);
        EXPECT_EQ(PeekScreenshotRequest().path, row.path);
        EXPECT_EQ(PeekScreenshotRequest().superSize, row.stored);
    }
    // The player loop takes the last request; nothing is left pending.
    EXPECT_EQ(TakeScreenshotRequest().path, std::string(cwd) + "/dir/x.png");
    EXPECT_FALSE(PeekScreenshotRequest().pending);
    // The checks above are not fatal, so this is reached even when one of them fails and the
    // directory does not leak into later tests.
    SetCurrentDirectory(saved);
}

TEST(ApplicationBindings, DontDestroyOnLoadListsEveryCallAndIgnoresNull)
{
    // The list is shared by the process and may hold IDs from earlier tests.
    ClearObjectsKeptAcrossLevelLoads();
    Call("ApplicationProbe", "DontDestroyOnLoadNull");
    EXPECT_TRUE(GetObjectsKeptAcrossLevelLoads().empty());

    TimeManager* object = static_cast<TimeManager*>(
        Object::AllocateAndAssignInstanceID(TimeManager::Factory(kMemBaseObject, kCreateObjectDefault)));
    int32_t instanceID = object->GetInstanceID();
    // The native pointer travels to the probe as a 64-bit integer, from which it builds the
    // wrapper.
    int64_t cachedPtr = (int64_t)(intptr_t)object;
    int32_t times = 2;
    void* args[] = {&instanceID, &cachedPtr, &times};
    Call("ApplicationProbe", "DontDestroyOnLoadWrapper", args);
    // Two calls for one object leave its ID in the list twice; duplicates are not merged.
    EXPECT_EQ(GetObjectsKeptAcrossLevelLoads(), (std::vector<int32_t>{instanceID, instanceID}));
    // Deleting the object leaves its IDs in the list, which holds plain numbers and not pointers.
    DeleteObjectInternal(object);
    // An object that cannot be found is ignored.
    times = 1;
    // The wrapper must no longer carry the address of the deleted object. What remains is an ID
    // that finds nothing, so the count below stays at 2.
    cachedPtr = 0;
    Call("ApplicationProbe", "DontDestroyOnLoadWrapper", args);
    EXPECT_EQ(GetObjectsKeptAcrossLevelLoads().size(), 2u);
    ClearObjectsKeptAcrossLevelLoads();
}
TEST(ApplicationBindings, FixedAnswersAndVersions)
{
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "FixedAnswers")),
              "isEditor=False isWebPlayer=False webSecurityEnabled=False platform=1 internetReachability=2 "
              "streamedBytes=0 srcValue=[] absoluteURL=[] webSecurityHostUrl=[] progressByName=1 progressMinus1=0 "
              "progress0=0 canLoad0=False levelCount=0 isPlaying=" +
                  std::string(IsWorldPlaying() ? "True" : "False"));
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "KavraVersion")), "4.3.4f1");
    const struct
    {
        // Empty and malformed versions are included. The script's answer is compared with the
        // native function's, so the two must agree even on text that is no version.
        const char* text;
    } versions[] = {{"4.3.4f1"}, {"3.5.7f6"}, {""}, {"garbage"}};
    for (const auto& row : versions)
    {
        void* args[] = {Text(row.text)};
        EXPECT_EQ(Unbox<int32_t>(Call("ApplicationProbe", "NumericVersion", args)),
                  (int32_t)GetNumericVersion(row.text))
            << row.text;
    }
    EXPECT_EQ(Unbox<int32_t>(Call("ApplicationProbe", "BuildVersion")), (int32_t)GetNumericVersion("4.3.4f1"));
}

// A shell as the player installs it, recording what scripts ask of it.
struct FakeShell
{
    // Static because the hooks below are lambdas without captures. The values therefore also
    // outlive the test that changes them.
    static inline int32_t priority = 2;
    static inline int32_t prioritySets = 0;
    static inline int32_t granted = 3;
    static inline std::vector<bool> replies;
};

TEST(ApplicationBindings, ShellAnswersComeThroughTheHooksOrTheirLeastForm)
{
    // With an empty set of hooks each answer takes its default: level -1, empty paths, priority 2.
    SetApplicationServiceHooks(ApplicationServiceHooks());
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "ShellAnswers")),
              "loadedLevel=-1 loadedLevelName=[] isLoadingLevel=False canLoadByName=False dataPath=[] "
              "streamingAssetsPath=[] priority=2 hasWebCam=True hasBoth=True has4=False requestMode=0");

    ApplicationServiceHooks hooks;
    hooks.getLoadedLevelIndex = [] { return int32_t(3); };
    hooks.getLoadedLevelName = [] { return std::string("Forest"); };
    hooks.isLoadingLevel = [] { return true; };
    hooks.canLoadLevelByName = [](const std::string& name) { return name == "Forest"; };
    hooks.getBundlePath = [] { return std::string("/games/Game.app"); };
    hooks.getDataFolder = [] { return std::string("/games/Game.app/Contents/Data"); };
    hooks.getBackgroundLoadingPriority = [] { return FakeShell::priority; };
    hooks.setBackgroundLoadingPriority = [](int32_t p) {
        FakeShell::priority = p;
        ++FakeShell::prioritySets;
    };
    // Every requested bit has to be granted. With granted at 1, asking for 3 leaves 1 & 3 = 1,
    // which is not 3, so the answer is no.
    hooks.hasUserAuthorization = [](int32_t modes) { return (FakeShell::granted & modes) == modes; };
    hooks.replyToUserAuthorizationRequest = [](bool granted) { FakeShell::replies.push_back(granted); };
    hooks.getUserAuthorizationRequestMode = [] { return int32_t(4); };
    SetApplicationServiceHooks(hooks);
    // Changed after the hooks were installed; the lambda reads it on each call, so "hasBoth" turns
    // false while "hasWebCam" stays true.
    FakeShell::granted = 1;
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "ShellAnswers")),
              "loadedLevel=3 loadedLevelName=[Forest] isLoadingLevel=True canLoadByName=True "
              "dataPath=[/games/Game.app/Contents] streamingAssetsPath=[/games/Game.app/Contents/Data/StreamingAssets] "
              "priority=2 hasWebCam=True hasBoth=False has4=False requestMode=4");

    // A data folder outside the bundle (given on the command line) is the data path.
    ApplicationServiceHooks elsewhere = hooks;
    // Only the data folder differs from the first set. It no longer lies below the bundle path, so
    // it is reported itself, where the first set gave the bundle's Contents folder.
    elsewhere.getDataFolder = [] { return std::string("/srv/builds/Game Data"); };
    SetApplicationServiceHooks(elsewhere);
    EXPECT_NE(TextOf(Call("ApplicationProbe", "ShellAnswers")).find("dataPath=[/srv/builds/Game Data] "), std::string::npos);
    SetApplicationServiceHooks(hooks);

    // The priority is only set when it changes.
    for (int32_t priority : {2, 0, 0, 4})
    {
        void* args[] = {&priority};
        Call("ApplicationProbe", "SetBackgroundLoadingPriority", args);
    }
    EXPECT_EQ(FakeShell::priority, 4);
    // Starting from 2, the sequence 2, 0, 0, 4 changes the value twice, so the setter hook runs
    // for the first 0 and for the 4 only.
    EXPECT_EQ(FakeShell::prioritySets, 2);

    for (mono_bool reply : {1, 0})
    {
        void* args[] = {&reply};
        Call("ApplicationProbe", "Reply", args);
    }
    // Both replies must arrive, in order, so a refusal is passed on just like a grant.
    EXPECT_EQ(FakeShell::replies, (std::vector<bool>{true, false}));
    SetApplicationServiceHooks(ApplicationServiceHooks());
}

TEST(ApplicationBindings, ExternalCallIsAPlainLogEntry)
{
    LogCapture log(LogCapture::kQuietConsole);
    void* args[] = {Text("alert('x')")};
    Call("ApplicationProbe", "ExternalCall", args);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Entries()[0].text, "External Call: alert('x')");
    EXPECT_EQ(log.Entries()[0].Type(), LogType::Log);
}

TEST(ApplicationBindings, SystemLanguageByTwoLetterPrefix)
{
    // The two letters must be the whole language code: "fil_PH" gives 40, the same as unknown
    // names, and is not matched by its first two letters. Old and new codes agree, as "iw" with
    // "he" and "in" with "id", and a null name is accepted.
    const struct
    {
        const char* locale;
        int32_t language;
    } cases[] = {
        {"af_ZA.UTF-8", 0}, {"de_AT.UTF-8", 15}, {"en", 10},     {"he_IL", 17},  {"iw", 17},      {"in_ID", 20},
        {"id", 20},         {"sr_RS@latin", 31}, {"hr_HR", 31},  {"vi_VN", 39},  {"zh_TW.Big5", 6}, {"pt-BR", 28},
        {"C", 40},          {"POSIX", 40},       {"fil_PH", 40}, {"xx_YY", 40},  {"", 40},        {nullptr, 40},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SystemLanguageFromLocaleName(row.locale), row.language) << (row.locale ? row.locale : "(null)");
    EXPECT_EQ(Unbox<int32_t>(Call("ApplicationProbe", "SystemLanguageNumber")), GetSystemLanguage());
}

TEST(ApplicationBindings, OpenURLStartsXdgOpenWithTheURLAsItsOneArgument)
{
    TempFolder bin;
    const std::string record = bin.Path("opened");
    {
        // Stands in for the real opener and records its argument count and first argument. The
        // inner scope closes the stream before the script is used: the content has to be flushed,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream script(bin.Path("xdg-open"));
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
    }
    chmod(bin.Path("xdg-open").c_str(), 0755);
    // The temporary folder comes first, so this script is found before any installed opener; the
    // system folders stay for what the script itself needs.
    EnvironmentOverride path("PATH", (bin.Path() + ":/usr/bin:/bin").c_str());
    // Shell syntax that is valid in a URL reaches the opener as text; a URL with a space is no
    // valid URL and opens nothing (its record would come first).
    void* invalid[] = {Text("https://example.org/a b")};
    Call("ApplicationProbe", "OpenURL", invalid);
    void* args[] = {Text("https://example.org/a;$(touch%20nope)")};
    Call("ApplicationProbe", "OpenURL", args);
    // The opener is not waited for: wait for its record here (bounded).
    std::string text;
    // Up to 500 waits of 10 milliseconds, about five seconds in all. The file is opened anew on
    // each pass because it may not exist yet, and a failed open simply reads as empty text.
    for (int i = 0; i < 500 && text.empty(); ++i)
    {
        std::ifstream in(record);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        if (text.empty())
            usleep(10000);
    }
    // The leading 1 is the argument count: the URL was not split and arrived unchanged.
    EXPECT_EQ(text, "1|https://example.org/a;$(touch%20nope)");
    struct stat info;
    EXPECT_NE(stat("nope", &info), 0);
}

TEST(ApplicationBindings, PersistentAndTemporaryFoldersPerProduct)
{
    TempFolder cache, tmp;
    EnvironmentOverride environment("XDG_CACHE_HOME", cache.Path().c_str());
    environment.Set("TMPDIR", tmp.Path().c_str());
    // No company/product folder exists: the application identifier's folder is made.
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "PersistentDataPath")), cache.Path() + "/kavra/com.kavra.player");
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "TemporaryCachePath")), tmp.Path() + "/com.kavra.player");
    struct stat info;
    // The path is not just reported: asking for it has created the folder.
    EXPECT_EQ(stat((tmp.Path() + "/com.kavra.player").c_str(), &info), 0);
    // An existing company/product folder is used, its names made path-safe.
    ProductInfo* saved = GetProductInfoPtr();
    ProductInfo product;
    product.companyName = "Acme Co.";
    product.productName = "Game/1";
    SetProductInfoPtr(&product);
    // The period and the slash become underscores while the space stays, so "Acme Co." and
    // "Game/1" are looked for as "Acme Co_" and "Game_1". Parent first, as mkdir makes one level
    // at a time.
    ASSERT_EQ(mkdir((tmp.Path() + "/Acme Co_").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp.Path() + "/Acme Co_/Game_1").c_str(), 0755), 0);
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "TemporaryCachePath")), tmp.Path() + "/Acme Co_/Game_1");
    SetProductInfoPtr(saved);
    // No base folder: no path.
    environment.Unset("TMPDIR");
    EXPECT_EQ(TextOf(Call("ApplicationProbe", "TemporaryCachePath")), "");
}

// --- Log callback ---

class LogCallbackFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Points the shared class table at the engine's CallLogCallback method for the length of
        // one test and remembers the earlier entry for TearDown.
        CommonScriptingClasses& common = GetScriptTestCommonClasses();
        m_Saved = common.callLogCallback;
        MonoClass* application = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", "Application");
        common.callLogCallback = GetScriptTestMethodCache().FindMethod(application, "CallLogCallback", 0);
        // A fatal failure here keeps the test body from running without the method; TearDown still
        // runs and restores the saved entry.
        ASSERT_NE(common.callLogCallback, nullptr);
    }
    void TearDown() override
    {
        // The script's callback is removed first, while the table still names the method installed
        // by SetUp.
        Call("ApplicationProbe", "RemoveLogCallback");
        GetScriptTestCommonClasses().callLogCallback = m_Saved;
    }
    static void Install(bool threaded)
    {
        // Chooses between a callback for the main thread alone and one that also receives entries
        // from other threads.
        mono_bool flag = threaded ? 1 : 0;
        void* args[] = {&flag};
        Call("ApplicationProbe", "InstallLogCallback", args);
    }
    static std::string Received() { return TextOf(Call("ApplicationProbe", "Received")); }

    ScriptMethod* m_Saved = nullptr;
};

TEST_F(LogCallbackFixture, MainThreadEntriesReachTheCallbackWithTheirType)
{
    LogCapture log(LogCapture::kQuietConsole);
    Install(false);
    WarningString("careful");
    ErrorString("broken");
    // A plain thread's entry is not handed to a main-thread callback.
    std::thread([] { LogString("from elsewhere"); }).join();
    // The thread was joined above, so its entry has been logged by now and its absence here is not
    // a matter of timing.
    EXPECT_EQ(Received(), "Warning:careful|Error:broken|");
}

TEST_F(LogCallbackFixture, AThreadedCallbackAttachesThreadsThatAreNotAttached)
{
    LogCapture log(LogCapture::kQuietConsole);
    Install(true);
    // Each thread is joined before the next one starts, which fixes the order of the entries.
    // Three separate threads make the attaching happen anew each time.
    for (int i = 0; i < 3; ++i)
        std::thread([] { LogString("from elsewhere"); }).join();
    EXPECT_EQ(Received(), "Log:from elsewhere@other|Log:from elsewhere@other|Log:from elsewhere@other|");
    // Exactly one entry per thread: running the callback on a foreign thread must not log anything
    // of its own.
    EXPECT_EQ(log.Count(), 3) << log.Text();
}
} // namespace
