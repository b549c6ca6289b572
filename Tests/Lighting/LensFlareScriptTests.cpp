// The LensFlare script properties from real C#: the stored values read back, and the setters reach
// the component and its flare slot.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Objects/GameObjectUtility.h"

TEST(LensFlareScripts, PropertiesReachTheComponentAndItsSlot)
{
    GameObject* holder = NewGameObject("flare");
    LensFlare* lens = static_cast<LensFlare*>(AddComponent(*holder, ClassID_LensFlare));
    ASSERT_NE(nullptr, lens);
    Flare* flare = NewObject<Flare>();
    flare->Reset();
    lens->SetFlare(flare);
    ASSERT_NE(-1, lens->GetSlot());
    ASSERT_NE(nullptr, AddBehaviour(*holder, "LensFlareTuner"));
    RunFrame();
    // Behaviours left by the other tests of this program log too.
    const std::string events = TakeEvents();
    EXPECT_NE(std::string::npos, events.find("speed=3 brightness=1 flare=True")) << events;
    EXPECT_EQ(6.0f, lens->GetFadeSpeed());
    EXPECT_EQ(0.5f, lens->GetBrightness());
    EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), lens->GetColor());
    EXPECT_EQ(nullptr, lens->GetFlare());
    const FlareEntry& slot = GetFlareManager().GetSlots()[(size_t)lens->GetSlot()];
    EXPECT_EQ(6.0f, slot.fadeSpeed);
    EXPECT_EQ(0.5f, slot.brightness);
    EXPECT_EQ(0, slot.flare);
    DestroyGameObject(holder);
    DeleteObjectInternal(flare);
}
