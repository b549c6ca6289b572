// Wind zones on game objects: the three-cosine pulse, the directional and spherical forces at a
// box, the list of enabled zones on active objects in registration order, and the summed wind.
#include <gtest/gtest.h>

#include <cmath>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Math/Quaternionf.h"

namespace
{
class WindZones : public testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : made)
            DeleteGameObjectTree(go);
        EXPECT_TRUE(GetActiveWindZones().empty());
    }

    WindZone* MakeZone(const char* name, const Vector3f& position, int32_t mode, bool active = true)
    {
        GameObject* go = NewGameObject(name, active);
        GetTransform(*go)->SetPosition(position);
        made.push_back(go);
        WindZone* zone = NewObject<WindZone>();
        zone->SetMode(mode);
        go->AttachComponent(*zone);
        zone->PostLoad(kPostLoadDefault);
        return zone;
    }

    std::vector<GameObject*> made;
};

std::vector<WindZone*> ListedZones()
{
    std::vector<WindZone*> zones;
    WindZoneList& list = GetActiveWindZones();
    for (WindZoneListNode* node = list.head.next; node != &list.head; node = node->next)
        zones.push_back(node->owner);
    return zones;
}
} // namespace

TEST_F(WindZones, ThePulseIsOnePlusThreeCosinesTimesAThirdOfTheMagnitude)
{
    // Phase 0: 1 + 0.999 x magnitude.
    EXPECT_FLOAT_EQ(1.4995f, WindZonePulse(0.0f, 0.5f));
    EXPECT_FLOAT_EQ(1.0f, WindZonePulse(3.7f, 0.0f));
    const float phase = 2.0f;
    EXPECT_FLOAT_EQ((std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * 0.5f + 1.0f,
                    WindZonePulse(phase, 0.5f));
}

TEST_F(WindZones, ANewZoneStartsWithTheStoredDefaults)
{
    WindZone zone(kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(0, zone.GetMode());
    EXPECT_EQ(20.0f, zone.GetRadius());
    EXPECT_EQ(1.0f, zone.GetWindMain());
    EXPECT_EQ(1.0f, zone.GetWindTurbulence());
    EXPECT_EQ(0.5f, zone.GetWindPulseMagnitude());
    EXPECT_EQ(0.01f, zone.GetWindPulseFrequency());
    EXPECT_TRUE(zone.GetEnabled());
}

TEST_F(WindZones, SphericalZonesFallOffWithTheSquaredDistanceToTheBox)
{
    WindZone* zone = MakeZone("Sphere", Vector3f(0, 0, 0), kWindZoneSpherical);
    zone->SetWindMain(2.0f);
    zone->SetWindTurbulence(0.5f);
    // A unit box whose nearest face is 10 units away: falloff 1 - 100 / 400.
    const AABB box(Vector3f(10.5f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const float phase = 0.1f * 10.5f;
    const float pulse = WindZonePulse(phase, 0.5f);
    const Vector4f force = zone->ComputeWindForce(box, 0.0f);
    // Towards the sample point halfway up the box: (10.5, 0.25, 0).
    const Vector3f d = Normalize(Vector3f(10.5f, 0.25f, 0.0f));
    EXPECT_NEAR(d.x * 2.0f * 0.75f * pulse, force.x, 1e-5f);
    EXPECT_NEAR(d.y * 2.0f * 0.75f * pulse, force.y, 1e-5f);
    EXPECT_EQ(0.0f, force.z);
    EXPECT_NEAR(0.5f * 0.75f * pulse, force.w, 1e-6f);

    // Exactly at the radius: nothing.
    const AABB far(Vector3f(20.5f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const Vector4f none = zone->ComputeWindForce(far, 0.0f);
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.w);
    // Inside the box: falloff 1, from the zone towards the sample point.
    const AABB around(Vector3f(0, 1, 0), Vector3f(2, 2, 2));
    const Vector4f inside = zone->ComputeWindForce(around, 0.0f);
    EXPECT_NEAR(2.0f * WindZonePulse(0.0f, 0.5f), inside.y, 1e-5f);
    EXPECT_NEAR(0.5f * WindZonePulse(0.0f, 0.5f), inside.w, 1e-6f);
}

TEST_F(WindZones, DirectionalZonesBlowAlongTheirForwardAxisEverywhere)
{
    WindZone* zone = MakeZone("Directional", Vector3f(100, 0, 0), kWindZoneDirectional);
    GetTransform(zone->GetGameObject())->SetLocalScale(Vector3f(3, 3, 3));
    zone->SetWindPulseMagnitude(0.0f);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Vector4f force = zone->ComputeWindForce(box, 12.0f);
    EXPECT_FLOAT_EQ(0.0f, force.x);
    EXPECT_FLOAT_EQ(1.0f, force.z);
    EXPECT_FLOAT_EQ(1.0f, force.w);
    // The phase runs with time x pi x frequency.
    zone->SetWindPulseMagnitude(0.5f);
    zone->SetWindPulseFrequency(0.25f);
    const Vector4f later = zone->ComputeWindForce(box, 4.0f);
    EXPECT_FLOAT_EQ(WindZonePulse(4.0f * 3.1415927f * 0.25f, 0.5f), later.z);
}

TEST_F(WindZones, TheListHoldsEnabledZonesOnActiveObjectsInRegistrationOrder)
{
    EXPECT_TRUE(GetActiveWindZones().empty());
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Vector4f none = ComputeWindForceAtBounds(GetActiveWindZones(), box, 0.0f);
    EXPECT_EQ(0.0f, none.x + none.y + none.z + none.w);

    WindZone* a = MakeZone("A", Vector3f(0, 0, 0), kWindZoneDirectional);
    WindZone* b = MakeZone("B", Vector3f(0, 0, 0), kWindZoneDirectional);
    MakeZone("Inactive", Vector3f(0, 0, 0), kWindZoneDirectional, false);
    EXPECT_EQ((std::vector<WindZone*>{a, b}), ListedZones());
    // Disabling and enabling again puts a zone at the end.
    a->SetEnabled(false);
    EXPECT_EQ((std::vector<WindZone*>{b}), ListedZones());
    a->SetEnabled(true);
    EXPECT_EQ((std::vector<WindZone*>{b, a}), ListedZones());

    // The sum: two zones along +z with the pulse of phase 0.
    const Vector4f sum = ComputeWindForceAtBounds(GetActiveWindZones(), box, 0.0f);
    EXPECT_FLOAT_EQ(2.0f * 1.4995f, sum.z);
    EXPECT_FLOAT_EQ(2.0f * 1.4995f, sum.w);
    // Destruction unlinks.
    DeleteGameObjectTree(made[0]);
    made.erase(made.begin());
    EXPECT_EQ((std::vector<WindZone*>{b}), ListedZones());
}
