#pragma once
// What the physics binding files share: the collider word of a script's hit record, which holds a
// managed reference where the engine's record holds a pointer, and the registrar of the collider,
// controller, cloth and material calls (registered after the world's, rigidbodies' and joints').
#include <cstddef>
#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Physics/Collider.h"

inline constexpr size_t kHitColliderOffset = offsetof(RaycastHit, collider);

inline void ClearHitCollider(RaycastHit* hit)
{
    // Storing null needs no barrier.
    *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(hit) + kHitColliderOffset) = nullptr;
}

// The native hit into the script's record with the managed collider given: the values are copied
// and the reference stored through the collector's barrier.
inline void StoreHitWithCollider(RaycastHit* target, const RaycastHit& hit, MonoObject* collider)
{
    memcpy(static_cast<void*>(target), &hit, kHitColliderOffset);
    mono_gc_wbarrier_generic_store(reinterpret_cast<char*>(target) + kHitColliderOffset, collider);
}

void RegisterColliderBindings();
