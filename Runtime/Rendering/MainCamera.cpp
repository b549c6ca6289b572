/*
 * Searches the tagged objects afresh on every call and caches nothing, so enabling or disabling a
 * camera shows in the next call.
 */
#include "Runtime/Rendering/MainCamera.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Rendering/Camera.h"

namespace
{
enum { kMainCameraTag = 5 };
}

Camera* FindMainCamera()
{
    dynamic_array<GameObject*> candidates(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, candidates);
    for (GameObject* gameObject : candidates)
    {
        // The exact class lookup makes the cast valid; tagged objects without a camera give null
        // and are passed over.
        Camera* camera = static_cast<Camera*>(gameObject->QueryComponentExactType(ClassID_Camera));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
