// The KavraEngine.QualitySettings script calls, driven from real C# against a quality manager in
// its slot of the manager table.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Mono/InternalCallTestSupport.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
// Gives each test its own quality manager, product identity and preferences folder, and puts the
// previous manager and product pointer back afterwards. Script calls and the native checks on
// m_Quality therefore look at the same object.
class QualityBindingsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The config home and the product names are replaced before PlayerPrefs::ResetForTests, so
        // preferences loaded after the reset start from the test's identity.
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Path().c_str());
        m_Product.usePlayerLog = false;
        m_Product.companyName = "KavraTests";
        m_Product.productName = "QualityBindings";
        m_SavedProduct = GetProductInfoPtr();
        SetProductInfoPtr(&m_Product);
        PlayerPrefs::ResetForTests();
        m_Saved = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Quality = static_cast<QualitySettings*>(
            Object::AllocateAndAssignInstanceID(QualitySettings::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // The slot gets its old manager back before the test's one is deleted, so it never points
        // at a freed object.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Saved);
        DeleteObjectInternal(m_Quality);
        // m_Product is a member and dies with the fixture, so the global pointer has to be moved
        // off it here.
        SetProductInfoPtr(m_SavedProduct);
        PlayerPrefs::ResetForTests();
    }

    // args follows Mono's invoke convention: one pointer per parameter, and for value types such
    // as int or bool the address of the value.
    static MonoObject* Call(const char* method, void** args = nullptr)
    {
        return InvokeStatic(GetScriptTestImage(), "KavraTests", "QualityProbe", method, args);
    }
    static int32_t CallInt(const char* method)
    {
        MonoObject* result = Call(method);
        // -12345 is a result no test expects, so a missing return value shows up as a failed
        // comparison instead of a null unbox.
        return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : -12345;
    }
    static int32_t CallIntWith(const char* method, int32_t value)
    {
        void* args[] = {&value};
        MonoObject* result = Call(method, args);
        return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : -12345;
    }
    static std::string CallText(const char* method) { return ToUTF8(reinterpret_cast<MonoString*>(Call(method))); }
    static void SetLevel(int32_t index, bool expensive)
    {
        mono_bool flag = expensive ? 1 : 0;
        void* args[] = {&index, &flag};
        Call("SetLevel", args);
    }

    TempFolder m_Folder;
    EnvironmentOverride m_Environment;
    ProductInfo m_Product;
    ProductInfo* m_SavedProduct = nullptr;
    Object* m_Saved = nullptr;
    QualitySettings* m_Quality = nullptr;
};
} // namespace

TEST_F(QualityBindingsFixture, LevelsAreNamedSelectedAndStepped)
{
    EXPECT_EQ(CallText("JoinedNames"), "Fastest,Fast,Simple,Good,Beautiful,Fantastic");
    // Levels count from zero, so 3 is "Good" in the list above: the level selected after Reset.
    EXPECT_EQ(CallInt("GetLevel"), 3);
    EXPECT_EQ(CallInt("GetCurrentLevel"), 3);

    struct Case
    {
        int32_t requested, selected;
    };
    // Requests are clamped to the six levels, 0 to 5: 99 selects 5, -3 selects 0 and 2 stays. The
    // selected index, not the requested one, must also land in the preferences; the -1 default
    // would show that nothing was written.
    for (const Case& c : {Case{99, 5}, Case{-3, 0}, Case{2, 2}})
    {
        SetLevel(c.requested, false);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.selected);
        EXPECT_EQ(PlayerPrefs::GetInt("KavraGraphicsQuality", -1), c.selected);
    }
    // The loop ended on level 2, so one step up gives 3.
    Call("Increase");
    EXPECT_EQ(CallInt("GetLevel"), 3);
    int32_t fantastic = 5;
    void* args[] = {&fantastic};
    Call("SetCurrentLevel", args);
    Call("Increase"); // stays on the last level
    EXPECT_EQ(CallInt("GetCurrentLevel"), 5);
    Call("Decrease");
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 4);
}

TEST_F(QualityBindingsFixture, FieldSettersFollowTheirClampRules)
{
    // The text is what the script read back after its own writes. The native checks below then
    // look into the stored levels, so the getters' word is not the only proof.
    EXPECT_EQ(CallText("SetAndReadFields"), "7 2 0 0 4 2 1 2 1.25 3 99 1 True False");
    // Index 3 is the level selected after Reset, the one the script's setters write to.
    const QualitySetting& good = m_Quality->GetQualityLevels()[3];
    EXPECT_EQ(good.antiAliasing, 4);
    EXPECT_EQ(good.anisotropicTextures, 2);
    // Other levels are untouched.
    EXPECT_EQ(m_Quality->GetQualityLevels()[2].pixelLightCount, 1);
}

TEST_F(QualityBindingsFixture, SettersClampStoreOrHandOnAsTheirCallSays)
{
    struct Case
    {
        const char* method;
        int32_t value, stored;
    };
    // Cascades go down to the nearest of 1, 2 and 4 (3 gives 2) with 1 as the least; anti-aliasing
    // 3 gives 2 and 9 gives 8. Queued frames are held between -1 and 10, while a pixel light count
    // of -1 is stored as given.
    const Case cases[] = {
        {"SetCascades", 3, 2},       {"SetCascades", 0, 1},       {"SetCascades", 9, 4},
        {"SetPixelLights", -1, -1},  {"SetAntiAliasing", 3, 2},   {"SetAntiAliasing", 9, 8},
        {"SetBlendWeights", 3, 2},   {"SetQueuedFrames", 50, 10}, {"SetQueuedFrames", -7, -1},
        {"SetQueuedFrames", 4, 4},
    };
    // The device outlives this fixture, so its frame count is saved here and put back by hand
    // after the check.
    const int32_t savedFrames = GetGfxDevice().GetMaxBufferedFrames();
    // The last row has to stay a SetQueuedFrames one with a stored value of 4: the device check
    // after the loop sees just the final write.
    for (const Case& c : cases)
        EXPECT_EQ(CallIntWith(c.method, c.value), c.stored) << c.method << " " << c.value;
    // The clamped frame count reached the device.
    EXPECT_EQ(GetGfxDevice().GetMaxBufferedFrames(), 4);
    GetGfxDevice().SetMaxBufferedFrames(savedFrames);

    float distance = -5.0f;
    void* args[] = {&distance};
    MonoObject* result = Call("SetShadowDistance", args);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(result)), 0.0f);
    EXPECT_EQ(m_Quality->GetCurrent().shadowDistance, 0.0f);
}

TEST_F(QualityBindingsFixture, AntiAliasingUnchangedDoesNotRequestTheScreenAgain)
{
    // Static storage lets the lambda below count without a capture. It also survives a repeated
    // run of the test, hence the explicit zeroing before use.
    static int s_Requests = 0;
    const QualitySettingsHooks saved = GetQualitySettingsHooks();
    QualitySettingsHooks hooks = saved;
    hooks.reapplyCurrentResolution = [] { ++s_Requests; };
    SetQualitySettingsHooks(hooks);
    s_Requests = 0;
    // 3 is stored as 2 and requests the screen once. Setting 2 next equals the stored value, so
    // the count stays at 1.
    EXPECT_EQ(CallIntWith("SetAntiAliasing", 3), 2);
    EXPECT_EQ(s_Requests, 1);
    EXPECT_EQ(CallIntWith("SetAntiAliasing", 2), 2);
    EXPECT_EQ(s_Requests, 1);
    SetQualitySettingsHooks(saved);
}

TEST_F(QualityBindingsFixture, ColorSpacesWithoutPlayerSettingsAreGamma)
{
    // 0 is gamma; both the desired and the active space must answer it.
    EXPECT_EQ(CallInt("DesiredColorSpace"), 0);
    EXPECT_EQ(CallInt("ActiveColorSpace"), 0);
}
