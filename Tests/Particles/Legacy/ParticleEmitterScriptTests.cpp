// KavraEngine.ParticleEmitter driven by real C#: which setters keep values at 0 or above, the
// vectors and flags, the particle copies both ways (dropped particles without energy, angles in
// degrees, colours as bytes), the limit of 16250 with its message once, Emit with a count (nothing
// for a negative one) and with values, Simulate, and the refusals of a destroyed emitter, checked
// in the script's lines and in the component.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Particles/Legacy/TestLegacyEmitter.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_NoStandIns = SkipComponentStandIn(ClassID_ParticleRenderer);
void RegisterEmitterTestModules()
{
    RegisterModule_Rendering();
    RegisterModule_Particles();
    RegisterTestLegacyEmitterClass();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterEmitterTestModules);

class ParticleEmitterScripts : public BehaviourTest
{
};
} // namespace

TEST_F(ParticleEmitterScripts, CasesFromCSharp)
{
    ASSERT_TRUE(s_NoStandIns && s_ModulesAdded);
    GameObject* holder = NewGameObject("emitter");
    GameObject* gone = NewGameObject("gone");
    std::string error;
    TestLegacyEmitter* emitter =
        static_cast<TestLegacyEmitter*>(AddComponent(*holder, kTestLegacyEmitterClassID, nullptr, &error));
    ASSERT_NE(nullptr, emitter) << error;
    Component* dead = AddComponent(*gone, kTestLegacyEmitterClassID, nullptr, &error);
    ASSERT_NE(nullptr, dead) << error;
    void* arguments[2] = {GetOrCreateScriptingWrapper(emitter), GetOrCreateScriptingWrapper(dead)};
    ASSERT_NE(nullptr, arguments[0]);
    DestroyObjectHighLevel(gone);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("ParticleEmitterCases", "Run", arguments);
    const std::string expected =
        "clamped: 0 0 0 0 0 0 0 -2 -3 "
        "kept: 0.5 0.75 1 2 3 4 5 "
        "vectors: (1,2,3) (-1,0,1) (0.5,0.5,0.5) "
        "flags: False True False False "
        "particles: 2 2 1 2 1 90 180 -30 (1,0.502,0,1) (2,1,2) "
        "none with energy: 0 "
        "limit: 16250 16250 "
        "null: 0 "
        "emit count: 0 0 3 "
        "emit one: 1 (1,2,3) (0,1,0) 0.5 4 4 (1,0.502,0,0.251) 45 90 "
        "simulate: 4 "
        "destroyed: NullReferenceException() NullReferenceException() NullReferenceException() "
        "NullReferenceException() NullReferenceException()";
    EXPECT_EQ(expected, TakeEvents());
    // The one assignment of 17000 particles, reported once.
    EXPECT_EQ(std::vector<std::string>{"You are assigning more than 16250 particles"}, log.Texts(LogType::Error));
    // The component behind the script's last writes.
    EXPECT_EQ(0.5f, emitter->m_MinSize);
    EXPECT_EQ(4.0f, emitter->m_MinEmission);
    EXPECT_EQ(-2.0f, emitter->m_EmitterVelocityScale);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), emitter->m_WorldVelocity);
    EXPECT_TRUE(emitter->m_RndRotation);
    EXPECT_TRUE(emitter->IsListed());
    EXPECT_EQ(4u, emitter->GetParticles().size());
    DestroyObjectHighLevel(holder);
}
