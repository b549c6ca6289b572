#pragma once
// Destroying objects at once: the refusals that protect operations in progress, removal of single
// components, and the ordered destruction of whole game-object hierarchies (deactivate, notify,
// detach, collect, delete). Also the notification-free deletions used by the engine itself.
#include <cstdint>
#include <string>

class Component;
class GameObject;
class Object;

// Destroys the object now or logs why not. force skips the dependency test of components.
void DestroyObjectHighLevel(Object* object, bool force = false);

// Whether the component may leave its game object; on refusal error (when given) says why, on
// success it is emptied.
bool CanRemoveComponent(Component& component, std::string* error);
// A script behaviour's script name followed by " (Script)", else the class name.
std::string GetComponentDisplayName(Component& component);

// DestroyObjectHighLevel (not forced) at the first fixed-step or frame pass once delay seconds have
// passed; nothing happens when the object is gone by then.
void DestroyObjectDelayed(Object* object, float delay = 0.0f);

// The hierarchy destruction without the refusals of DestroyObjectHighLevel.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// Deletes the live objects among the IDs (the map only; nothing is loaded), under the
// object-creation lock. For the asset garbage collector.
void DeleteObjectsByInstanceID(const int32_t* instanceIDs, int32_t count);
// Children's hierarchies, then the components, then the game object; no notifications.
bool DeleteGameObjectHierarchyImmediate(GameObject& gameObject);
// The components that are live objects, then the game object; no notifications.
void DeleteGameObjectAndLoadedComponents(GameObject& gameObject);
