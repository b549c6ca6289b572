// The Light, Projector, Skybox, OcclusionArea, OcclusionPortal, Gizmos and LightProbeGroup script
// calls on real C#: behaviours log one line per case and the test checks the components behind
// (the light's clamps and consistency checks, the quality level's pixel light count).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_NoStandIns = SkipComponentStandIn(ClassID_Light) && SkipComponentStandIn(ClassID_FlareLayer);
void RegisterLightBindingTestModules()
{
    RegisterModule_Shaders();
    RegisterModule_Textures();
    RegisterModule_Meshes();
    RegisterModule_Rendering();
    RegisterModule_Lighting();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterLightBindingTestModules);

MonoObject* StaticObject(const char* className, const char* fieldName)
{
    MonoClass* klass = TestClass(className);
    MonoClassField* field = mono_class_get_field_from_name(klass, fieldName);
    MonoObject* value = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
    return value;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

class LightBindingScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_SavedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DestroyObjectHighLevel(m_Quality);
        BehaviourTest::TearDown();
    }

    // The case lines a behaviour logged during its first frame.
    static std::vector<std::string> RunCases(const char* className, LogCapture& log)
    {
        GameObject* holder = NewGameObject("cases");
        EXPECT_NE(AddBehaviour(*holder, className), nullptr);
        RunFrame();
        std::vector<std::string> lines;
        for (const std::string& text : log.Texts(LogType::Log))
            if (text.find(": ") != std::string::npos)
                lines.push_back(text);
        return lines;
    }

    QualitySettings* m_Quality = nullptr;
    Object* m_SavedQuality = nullptr;
};
} // namespace

TEST_F(LightBindingScripts, LightCasesFromABehaviour)
{
    Flare* flare = NewObject<Flare>();
    flare->Reset();
    SetStaticObject("LightCases", "flare", GetOrCreateScriptingWrapper(flare));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("LightCases", log);
    const std::vector<std::string> expected = {
        // Intensity is clamped to [0, 8], the range to at least 0.
        "readback: Spot 1 0.5 0.25 0.75 | 8 0 0.5 | 0 5",
        "spot angle: 1 179 45",
        // Shadow values are stored as given until the next consistency check.
        "shadows: Soft 3 50 20 0 | 3 10 8 0.1",
        "cookie: True True 3 True",
        "flare: True True",
        "modes: ForcePixel True 8",
        // Layer 35 is layer 3; a disabled light is not listed.
        "get lights: 1 1 0 0 True | 0 1",
        "pixel lights: 7 -3",
        "destroyed: NullReferenceException NullReferenceException none",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));
    int square = 0;
    for (const std::string& text : log.Texts(LogType::Error))
        square += text.find("Spotlight cookies must be square (width and height must be equal)") != std::string::npos;
    EXPECT_EQ(1, square);

    MonoObject* made = StaticObject("LightCases", "made");
    Light* light = static_cast<Light*>(ScriptingWrapperToObject(made, ClassID_Light));
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(kLightSpot, light->GetType());
    EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 0.25f, 0.75f), light->GetColor());
    EXPECT_EQ(0.5f, light->GetIntensity());
    EXPECT_EQ(5.0f, light->GetRange());
    EXPECT_EQ(30.0f, light->GetSpotAngle());
    EXPECT_EQ(8u, light->GetCullingMask());
    EXPECT_EQ(-3, m_Quality->GetCurrent().pixelLightCount);
    SetStaticObject("LightCases", "flare", nullptr);
    SetStaticObject("LightCases", "made", nullptr);
    DestroyAllGameObjects();
    DestroyObjectHighLevel(flare);
}

TEST_F(LightBindingScripts, SceneComponentAndGizmoCasesFromABehaviour)
{
    Material* material = NewObject<Material>();
    material->Reset();
    SetStaticObject("SceneComponentCases", "material", GetOrCreateScriptingWrapper(material));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("SceneComponentCases", log);
    const std::vector<std::string> expected = {
        // The projector's setters store without its consistency limits.
        "projector: 0 -4 0 2.5 True 0 -1 | True True",
        "skybox: True True",
        "occlusion: 1 2 3 -4 5 0 | False True",
        // In the player gizmos keep nothing: white and the identity read back.
        "gizmos: 1 1 1 1 True",
        "probe group: 0 0 Vector3",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << Joined(log.Texts(LogType::Error));
    SetStaticObject("SceneComponentCases", "material", nullptr);
    DestroyAllGameObjects();
    DestroyObjectHighLevel(material);
}
