// KavraEngine.ParticleRenderer driven by real C#: the plain fields, the tile counts and the grid
// they rebuild, the copies of the tile list both ways, the refusals (a null tile array before the
// renderer is looked up, a destroyed renderer), checked in the script's lines and in the component.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_NoStandIns = SkipComponentStandIn(ClassID_ParticleRenderer);
void RegisterParticleTestModules()
{
    RegisterModule_Rendering();
    RegisterModule_Particles();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterParticleTestModules);

class ParticleRendererScripts : public BehaviourTest
{
};
} // namespace

TEST_F(ParticleRendererScripts, CasesFromCSharp)
{
    GameObject* holder = NewGameObject("particles");
    GameObject* gone = NewGameObject("gone");
    std::string error;
    ParticleRenderer* renderer =
        static_cast<ParticleRenderer*>(AddComponent(*holder, ClassID_ParticleRenderer, nullptr, &error));
    ASSERT_NE(nullptr, renderer) << error;
    ParticleRenderer* dead = static_cast<ParticleRenderer*>(AddComponent(*gone, ClassID_ParticleRenderer, nullptr, &error));
    ASSERT_NE(nullptr, dead) << error;
    void* arguments[2] = {GetOrCreateScriptingWrapper(renderer), GetOrCreateScriptingWrapper(dead)};
    DestroyObjectHighLevel(gone);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("ParticleRendererCases", "Run", arguments);
    const std::string expected =
        "plain: Stretch 3 -1 0.5 0.75 "
        "grid: 4x2 8 (0,0.5,0.25,0.5) (0.25,0,0.25,0.5) "
        "copy: (0,0.5,0.25,0.5) "
        "single: 1x1 0 "
        "cycles: 0 2.5 "
        "set: 2 (0.5,0,0.5,1) "
        "null tiles: NullReferenceException((null)) 2 "
        "empty: 0 "
        "destroyed: NullReferenceException() NullReferenceException() NullReferenceException() "
        "NullReferenceException((null)) NullReferenceException()";
    EXPECT_EQ(expected, TakeEvents());
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // The component behind the script's last writes.
    EXPECT_EQ(3, renderer->GetRenderMode());
    EXPECT_EQ(0.75f, renderer->GetMaxParticleSize());
    EXPECT_EQ(2.5f, renderer->GetUVAnimationCycles());
    EXPECT_TRUE(renderer->GetUVTiles().empty());
    DestroyObjectHighLevel(holder);
}
