// KavraEngine.Random: the script API's own xorshift generator. One state per process, main thread
// only, seeded from the calendar clock at start-up and then only by Random.seed.
#include <cmath>
#include <cstdint>
#include <ctime>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"

namespace
{
struct RandomState : Xorshift128
{
    float DrawAngle() { return 6.2831855f * (1.0f - DrawFloat()); }
};

RandomState MakeStartState()
{
    RandomState state;
    state.Seed((uint32_t)time(nullptr));
    return state;
}

RandomState s_Random = MakeStartState();

int32_t Random_get_seed()
{
    return (int32_t)s_Random.s0;
}

void Random_set_seed(int32_t seed)
{
    s_Random.Seed((uint32_t)seed);
}

float Random_Range(float min, float max)
{
    // f = 0 gives max and f = 1 gives min, as scripts have always seen it.
    const float f = s_Random.DrawFloat();
    return min * f + max * (1.0f - f);
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    // Spans above 2^31 stay exact in unsigned 32-bit arithmetic; the far end is never returned.
    if (min < max)
        return (int32_t)((uint32_t)min + s_Random.Draw() % ((uint32_t)max - (uint32_t)min));
    if (min > max)
        return (int32_t)((uint32_t)min - s_Random.Draw() % ((uint32_t)min - (uint32_t)max));
    return min;
}

float Random_get_value()
{
    return s_Random.DrawFloat();
}

Vector3f Random_get_onUnitSphere()
{
    const float z = 1.0f - 2.0f * s_Random.DrawFloat();
    const float angle = s_Random.DrawAngle();
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(angle) * r, std::sin(angle) * r, z);
}

Vector3f Random_get_insideUnitSphere()
{
    const float z = 1.0f - 2.0f * s_Random.DrawFloat();
    const float angle = s_Random.DrawAngle();
    const float radius = std::pow(s_Random.DrawFloat(), 0.33333334f);
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(angle) * r * radius, std::sin(angle) * r * radius, z * radius);
}

void Random_GetRandomUnitCircle(Vector2f* output)
{
    const float angle = s_Random.DrawAngle();
    const float radius = std::sqrt(1.0f - s_Random.DrawFloat());
    output->x = std::cos(angle) * radius;
    output->y = std::sin(angle) * radius;
}

Quaternionf Random_get_rotation()
{
    Quaternionf q;
    q.x = 1.0f - 2.0f * s_Random.DrawFloat();
    q.y = 1.0f - 2.0f * s_Random.DrawFloat();
    q.z = 1.0f - 2.0f * s_Random.DrawFloat();
    q.w = 1.0f - 2.0f * s_Random.DrawFloat();
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 1e-5f)
    {
        q.x = q.y = q.z = 0.0f;
        q.w = 1.0f;
    }
    else
    {
        q.x /= length;
        q.y /= length;
        q.z /= length;
        q.w /= length;
    }
    if (q.w < 0.0f)
    {
        q.x = -q.x;
        q.y = -q.y;
        q.z = -q.z;
        q.w = -q.w;
    }
    return q;
}

Quaternionf Random_get_rotationUniform()
{
    const float m = 1.0f - s_Random.DrawFloat();
    const float a = s_Random.DrawAngle();
    const float b = s_Random.DrawAngle();
    const float s = std::sqrt(1.0f - m);
    const float c = std::sqrt(m);
    Quaternionf q;
    q.x = std::sin(a) * s;
    q.y = std::cos(a) * s;
    q.z = std::sin(b) * c;
    q.w = std::cos(b) * c;
    if (q.w < 0.0f)
    {
        q.x = -q.x;
        q.y = -q.y;
        q.z = -q.z;
        q.w = -q.w;
    }
    return q;
}

const InternalCallEntry kRandomBindings[] = {
    {"KavraEngine.Random::get_seed", (const void*)&Random_get_seed},
    {"KavraEngine.Random::set_seed", (const void*)&Random_set_seed},
    {"KavraEngine.Random::Range", (const void*)&Random_Range},
    {"KavraEngine.Random::RandomRangeInt", (const void*)&Random_RandomRangeInt},
    {"KavraEngine.Random::get_value", (const void*)&Random_get_value},
    {"KavraEngine.Random::get_insideUnitSphere", (const void*)&Random_get_insideUnitSphere},
    {"KavraEngine.Random::INTERNAL_get_insideUnitSphere", KAVRA_STRUCT_RESULT_CALL(Random_get_insideUnitSphere)},
    {"KavraEngine.Random::GetRandomUnitCircle", (const void*)&Random_GetRandomUnitCircle},
    {"KavraEngine.Random::get_onUnitSphere", (const void*)&Random_get_onUnitSphere},
    {"KavraEngine.Random::INTERNAL_get_onUnitSphere", KAVRA_STRUCT_RESULT_CALL(Random_get_onUnitSphere)},
    {"KavraEngine.Random::get_rotation", (const void*)&Random_get_rotation},
    {"KavraEngine.Random::INTERNAL_get_rotation", KAVRA_STRUCT_RESULT_CALL(Random_get_rotation)},
    {"KavraEngine.Random::get_rotationUniform", (const void*)&Random_get_rotationUniform},
    {"KavraEngine.Random::INTERNAL_get_rotationUniform", KAVRA_STRUCT_RESULT_CALL(Random_get_rotationUniform)},
};
} // namespace

void RegisterRandomBindings()
{
    RegisterInternalCallTable(kRandomBindings, int(sizeof(kRandomBindings) / sizeof(kRandomBindings[0])));
}
