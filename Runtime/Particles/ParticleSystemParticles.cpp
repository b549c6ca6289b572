/*
 * Stores particles as parallel arrays, so that one index names the same particle in every
 * per-particle array in use. Axis of rotation, rotational speed and the emit accumulators are
 * optional: their flags or count decide whether resizing, copying, swapping, appending and the
 * external layout touch them. The enabling setters therefore size and fill an array at the moment
 * it comes into use. New particles either arrive one at a time from script records or are staged
 * in a second storage and merged onto the end in bulk.
 */
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <cstring>
#include <type_traits>

// Grown elements hold indeterminate values, so the caller must write every attribute in use for
// the new indices before reading them. Optional arrays that are switched off keep whatever size
// they had. A new attribute has to be added here and in the copy, swap, append and external
// storage methods, or its array falls out of step with the others.
void ParticleSystemParticles::Resize(size_t n)
{
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    animatedVelocity.resize_uninitialized(n);
    if (usesAxisOfRotation)
        axisOfRotation.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    if (usesRotationalSpeed)
        rotationalSpeed.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    lifetime.resize_uninitialized(n);
    startLifetime.resize_uninitialized(n);
    for (int i = 0; i < numEmitAccumulators; ++i)
        emitAccumulator[i].resize_uninitialized(n);
}

// Calling this again while axes are already in use resets every particle's axis to +Y.
void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    axisOfRotation.resize_uninitialized(array_size());
    for (Vector3f& axis : axisOfRotation)
        axis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    rotationalSpeed.resize_uninitialized(array_size());
    for (float& speed : rotationalSpeed)
        speed = 0.0f;
}

// Clamps n to 0..kMaxEmitAccumulators. Raising the count from 1 to 2 sizes and zeroes only
// accumulator 1, so the carries in accumulator 0 survive. Lowering it leaves the dropped arrays as
// they are, but the other methods stop maintaining them. Raising it later sizes and zeroes them
// again, so stale carries don't return.
void ParticleSystemParticles::SetNumEmitAccumulators(int n)
{
    if (n < 0)
        n = 0;
    if (n > kMaxEmitAccumulators)
        n = kMaxEmitAccumulators;
    for (int i = numEmitAccumulators; i < n; ++i)
    {
        emitAccumulator[i].resize_uninitialized(array_size());
        for (float& carry : emitAccumulator[i])
            carry = 0.0f;
    }
    numEmitAccumulators = n;
}

// Switching off discards the events of both buffers; setting the current state again returns early
// and keeps them.
void ParticleSystemParticles::SetUsesCollisionEvents(bool on)
{
    if (usesCollisionEvents == on)
        return;
    usesCollisionEvents = on;
    if (!on)
    {
        collisionEvents[0].clear();
        collisionEvents[1].clear();
    }
}

// Overwrites particle `to` and leaves `from` in place. The particle count doesn't change, so a
// caller that fills a hole with the last particle must still shrink the storage itself.
void ParticleSystemParticles::CopyElement(size_t from, size_t to)
{
    position[to] = position[from];
    velocity[to] = velocity[from];
    animatedVelocity[to] = animatedVelocity[from];
    if (usesAxisOfRotation)
        axisOfRotation[to] = axisOfRotation[from];
    rotation[to] = rotation[from];
    if (usesRotationalSpeed)
        rotationalSpeed[to] = rotationalSpeed[from];
    size[to] = size[from];
    color[to] = color[from];
    randomSeed[to] = randomSeed[from];
    lifetime[to] = lifetime[from];
    startLifetime[to] = startLifetime[from];
    for (int i = 0; i < numEmitAccumulators; ++i)
        emitAccumulator[i][to] = emitAccumulator[i][from];
}

namespace
{
template<class T>
inline void SwapParticleAttribute(dynamic_array<T>& a, size_t i, size_t j)
{
    const T t = a[i];
    a[i] = a[j];
    a[j] = t;
}
} // namespace

// Exchanges every attribute in use, so a reordering built on it keeps each particle whole. Equal
// indices change nothing.
void ParticleSystemParticles::Swap(size_t a, size_t b)
{
    SwapParticleAttribute(position, a, b);
    SwapParticleAttribute(velocity, a, b);
    SwapParticleAttribute(animatedVelocity, a, b);
    if (usesAxisOfRotation)
        SwapParticleAttribute(axisOfRotation, a, b);
    SwapParticleAttribute(rotation, a, b);
    if (usesRotationalSpeed)
        SwapParticleAttribute(rotationalSpeed, a, b);
    SwapParticleAttribute(size, a, b);
    SwapParticleAttribute(color, a, b);
    SwapParticleAttribute(randomSeed, a, b);
    SwapParticleAttribute(lifetime, a, b);
    SwapParticleAttribute(startLifetime, a, b);
    for (int i = 0; i < numEmitAccumulators; ++i)
        SwapParticleAttribute(emitAccumulator[i], a, b);
}

namespace
{
template<class T>
inline void AppendParticleAttribute(dynamic_array<T>& to, const dynamic_array<T>& from, size_t at, size_t n)
{
    // An empty array may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n)
        std::memcpy(to.data() + at, from.data(), n * sizeof(T));
}
} // namespace

// Writes source's particles over indices [at, at + n) and doesn't grow anything: the storage must
// already have been resized to at least at + n. The arrays are copied as raw bytes, so source must
// be a different storage. An optional attribute that source lacks leaves the destination's values
// in that range as they were.
void ParticleSystemParticles::AppendFrom(const ParticleSystemParticles& source, size_t at, bool withAxes, bool withAccumulators)
{
    const size_t n = source.array_size();
    AppendParticleAttribute(position, source.position, at, n);
    AppendParticleAttribute(velocity, source.velocity, at, n);
    AppendParticleAttribute(animatedVelocity, source.animatedVelocity, at, n);
    AppendParticleAttribute(rotation, source.rotation, at, n);
    if (usesRotationalSpeed && source.usesRotationalSpeed)
        AppendParticleAttribute(rotationalSpeed, source.rotationalSpeed, at, n);
    AppendParticleAttribute(size, source.size, at, n);
    AppendParticleAttribute(color, source.color, at, n);
    AppendParticleAttribute(randomSeed, source.randomSeed, at, n);
    AppendParticleAttribute(lifetime, source.lifetime, at, n);
    AppendParticleAttribute(startLifetime, source.startLifetime, at, n);
    // Only what both storages keep; the core keeps them alike.
    if (withAxes && usesAxisOfRotation && source.usesAxisOfRotation)
        AppendParticleAttribute(axisOfRotation, source.axisOfRotation, at, n);
    if (withAccumulators)
    {
        // With two accumulators here and one in source, only accumulator 0 is copied.
        const int common = numEmitAccumulators < source.numEmitAccumulators ? numEmitAccumulators : source.numEmitAccumulators;
        for (int i = 0; i < common; ++i)
            AppendParticleAttribute(emitAccumulator[i], source.emitAccumulator[i], at, n);
    }
}

// The record's animated velocity and accumulators are not taken over: a particle added this way
// starts with both at zero.
void ParticleSystemParticles::AddParticle(const ScriptParticle& particle)
{
    const size_t i = array_size();
    Resize(i + 1);
    position[i] = particle.position;
    velocity[i] = particle.velocity;
    animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (usesAxisOfRotation)
        axisOfRotation[i] = particle.axisOfRotation;
    rotation[i] = particle.rotation;
    if (usesRotationalSpeed)
        rotationalSpeed[i] = particle.rotationalSpeed;
    size[i] = particle.size;
    color[i] = particle.color;
    randomSeed[i] = particle.randomSeed;
    lifetime[i] = particle.lifetime;
    startLifetime[i] = particle.startLifetime;
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][i] = 0.0f;
}

// Axes and accumulators 0 and 1 are read without consulting the flag or the count, so both must be
// in use, and n must not exceed the particle count. Rotational speed is different: when it is off,
// the record's field keeps its previous value.
void ParticleSystemParticles::CopyToScript(ScriptParticle* records, size_t n) const
{
    for (size_t i = 0; i < n; ++i)
    {
        ScriptParticle& p = records[i];
        p.position = position[i];
        p.velocity = velocity[i];
        p.animatedVelocity = animatedVelocity[i];
        p.axisOfRotation = axisOfRotation[i];
        p.rotation = rotation[i];
        if (usesRotationalSpeed)
            p.rotationalSpeed = rotationalSpeed[i];
        p.size = size[i];
        p.color = color[i];
        p.randomSeed = randomSeed[i];
        p.lifetime = lifetime[i];
        p.startLifetime = startLifetime[i];
        p.emitAccumulator[0] = emitAccumulator[0][i];
        p.emitAccumulator[1] = emitAccumulator[1][i];
    }
}

// Has the same preconditions as CopyToScript and doesn't resize, so the storage must hold n
// particles beforehand. Unlike AddParticle, it restores the animated velocity and both
// accumulators from the record.
void ParticleSystemParticles::CopyFromScript(const ScriptParticle* records, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const ScriptParticle& p = records[i];
        position[i] = p.position;
        velocity[i] = p.velocity;
        animatedVelocity[i] = p.animatedVelocity;
        axisOfRotation[i] = p.axisOfRotation;
        rotation[i] = p.rotation;
        if (usesRotationalSpeed)
            rotationalSpeed[i] = p.rotationalSpeed;
        size[i] = p.size;
        color[i] = p.color;
        randomSeed[i] = p.randomSeed;
        lifetime[i] = p.lifetime;
        startLifetime[i] = p.startLifetime;
        emitAccumulator[0][i] = p.emitAccumulator[0];
        emitAccumulator[1][i] = p.emitAccumulator[1];
    }
}

// The result counts 4-byte words, not bytes, and depends on the optional attributes. Set the flags
// and the accumulator count before calling this, and leave them unchanged until SetExternalStorage
// has run with the same capacity.
size_t ParticleSystemParticles::GetExternalStorageWords(size_t capacity) const
{
    size_t words = 9 * capacity;             // positions, velocities, animated velocities
    words += (usesRotationalSpeed ? 8 : 7) * capacity; // rotations .. start lifetimes
    if (usesAxisOfRotation)
        words += 3 * capacity;
    words += (size_t)numEmitAccumulators * capacity;
    return words;
}

// Lays the arrays end to end in block, each with room for capacity elements. With a capacity of
// 100, positions start at word 0, velocities at 300, animated velocities at 600 and rotations at
// 900; sizes follow at 1000, or at 1100 when rotational speed is in use. The block must be aligned
// for float.
void ParticleSystemParticles::SetExternalStorage(void* block, size_t capacity)
{
    float* cursor = static_cast<float*>(block);
    // wordsPerElement must equal the element's size in 4-byte words; a smaller number would make
    // the next array overlap this one.
    auto take = [&cursor, capacity](auto& array, size_t wordsPerElement) {
        using Element = std::remove_reference_t<decltype(array[0])>;
        array.borrow(reinterpret_cast<Element*>(cursor), capacity);
        cursor += wordsPerElement * capacity;
    };
    take(position, 3);
    take(velocity, 3);
    take(animatedVelocity, 3);
    take(rotation, 1);
    if (usesRotationalSpeed)
        take(rotationalSpeed, 1);
    take(size, 1);
    take(color, 1);
    take(randomSeed, 1);
    take(lifetime, 1);
    take(startLifetime, 1);
    if (usesAxisOfRotation)
        take(axisOfRotation, 3);
    for (int i = 0; i < numEmitAccumulators; ++i)
        take(emitAccumulator[i], 1);
}

// Moves all staged particles behind the live ones and empties staging for reuse. With 100 live and
// 3 staged, the storage grows to 103 and the staged ones land at 100..102.
void MergeStagedParticles(ParticleSystemParticles& particles, ParticleSystemParticles& staging)
{
    const size_t staged = staging.array_size();
    if (staged == 0)
        return;
    // Must be read before Resize, because the old count is where the staged particles begin.
    const size_t at = particles.array_size();
    particles.Resize(at + staged);
    particles.AppendFrom(staging, at, particles.usesAxisOfRotation, particles.numEmitAccumulators > 0);
    staging.Resize(0);
}
