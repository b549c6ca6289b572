// KavraEngine.ParticleAnimator driven by real C#: the plain fields (no setter clamps), the
// autodestruct flag, the colour keys both ways with their conversions, the refusals (not five
// colours, a null array, a destroyed animator), checked in the script's lines and in the component.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Evaluated during static initialisation, before the tests. They cast the added component to
// ParticleAnimator, so it has to be the real class.
const bool s_NoStandIns = SkipComponentStandIn(ClassID_ParticleAnimator);
// Passes the registration function on instead of calling it here.
const bool s_ModuleAdded = AddBehaviourTestModule(&RegisterModule_Particles);

class ParticleAnimatorScripts : public BehaviourTest
{
};
} // namespace

TEST_F(ParticleAnimatorScripts, CasesFromCSharp)
{
    GameObject* holder = NewGameObject("effect");
    // A separate object, so destroying it takes its animator along and leaves the one on "effect"
    // alive.
    GameObject* gone = NewGameObject("gone");
    std::string error;
    ParticleAnimator* animator =
        static_cast<ParticleAnimator*>(AddComponent(*holder, ClassID_ParticleAnimator, nullptr, &error));
    ASSERT_NE(nullptr, animator) << error;
    ParticleAnimator* dead = static_cast<ParticleAnimator*>(AddComponent(*gone, ClassID_ParticleAnimator, nullptr, &error));
    ASSERT_NE(nullptr, dead) << error;
    // Both wrappers must be made before the destruction below, after which the dead pointer may no
    // longer be used. The script receives the live animator first.
    void* arguments[2] = {GetOrCreateScriptingWrapper(animator), GetOrCreateScriptingWrapper(dead)};
    DestroyObjectHighLevel(gone);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("ParticleAnimatorCases", "Run", arguments);
    const std::string refusal = "KavraException( Array needs to contain exactly 5 Colors for colorAnimation.)";
    // Colours come back as bytes over 255: the default alpha 10 reads 0.0392, and a stored 128
    // reads 0.502. After the refusals the first key is unchanged. One call on the destroyed
    // animator still reports the five-colour refusal, so there the array's length is checked
    // before the object.
    const std::string expected =
        "animate: False True "
        "vectors: (1,2,3) (-1,0.5,0) (4,5,6) (0,-9.5,0.25) "
        "plain: -0.5 1.5 "
        "autodestruct: False True "
        "keys: 5 (1,1,1,0.0392) (1,1,1,1) "
        "set keys: 5 (1,0.502,0,1) (0.2,0.4,0.6,0.8) (0,1,0,0.502) "
        "copy: (1,0.502,0,1) "
        "refused: " + refusal + " " + refusal + " NullReferenceException((null)) (1,0.502,0,1) "
        "destroyed: NullReferenceException() NullReferenceException() NullReferenceException() " + refusal +
        " NullReferenceException()";
    EXPECT_EQ(expected, TakeEvents());
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // The component behind the script's last writes.
    EXPECT_EQ(1.5f, animator->GetDamping());
    // Negative growth is kept as given, like the damping of 1.5 above.
    EXPECT_EQ(-0.5f, animator->GetSizeGrow());
    EXPECT_EQ(ParticleAnimator::kAutodestructWaiting, animator->GetAutodestructState());
    // A half channel is stored as 128, which is why the script reads 0.502 and not 0.5.
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), animator->GetColorKey(0));
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 128), animator->GetColorKey(4));
    EXPECT_EQ(Vector3f(0.0f, -9.5f, 0.25f), animator->GetForce());
    DestroyObjectHighLevel(holder);
}

// Setting autodestruct again disarms an armed animator; false turns it off.
TEST_F(ParticleAnimatorScripts, SettingAutodestructFromAScriptRestartsOrEndsTheWait)
{
    GameObject* holder = NewGameObject("armed");
    std::string error;
    ParticleAnimator* animator =
        static_cast<ParticleAnimator*>(AddComponent(*holder, ClassID_ParticleAnimator, nullptr, &error));
    ASSERT_NE(nullptr, animator) << error;
    animator->SetAutodestruct(true);
    ParticleArray particles(kMemParticles);
    EmitterParticle p{};
    // The particle must survive the 0.1 step, since an update that sees particles is what arms the
    // animator.
    p.energy = p.startEnergy = 5.0f;
    particles.push_back(p);
    ParticleEmitterInfo info;
    animator->UpdateAnimator(particles, info, 0.1f);
    ASSERT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
    void* arguments[1] = {GetOrCreateScriptingWrapper(animator)};
    CallStatic("ParticleAnimatorAutodestruct", "TurnOn", arguments);
    EXPECT_EQ("on: True True", TakeEvents());
    // The script sees only on or off, and both waiting and armed count as on, so the disarming has
    // to be checked in the component.
    EXPECT_EQ(ParticleAnimator::kAutodestructWaiting, animator->GetAutodestructState());
    // Starts from waiting, so this covers switching off before any particle has armed it again.
    CallStatic("ParticleAnimatorAutodestruct", "TurnOff", arguments);
    EXPECT_EQ("off: True False", TakeEvents());
    EXPECT_EQ(ParticleAnimator::kAutodestructOff, animator->GetAutodestructState());
    DestroyObjectHighLevel(holder);
}
