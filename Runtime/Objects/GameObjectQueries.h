#pragma once
// Small services over game objects for scripts, animation, 2D joints and the player loop: tag
// searches, component collection down and up the transform hierarchy, a message to every active
// game object, and the conversion of script strings to tags. (The main camera lives with the
// cameras, the script string to property ID conversion with the shader properties.)
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/ScriptingCallHost.h"

class Component;
class GameObject;
class Object;
struct MessageData;
struct MessageDescriptor;

// The first active game object with the tag, in active-list order; null when none. Tag 0 (untagged)
// is never found.
GameObject* FindGameObjectWithTag(uint32_t tag);
// Appends every active game object with the tag, in list order.
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result);

// Pre-order over the game object and its transform's children: appends each component derived from
// classID of every game object that is active (or of all when includeInactive).
void GetComponentsInChildrenRecursive(GameObject& gameObject, bool includeInactive, int32_t classID,
                                      dynamic_array<Component*>& result);

// From the game object up the parent chain: the first component derived from (respectively exactly
// of) classID; null at the top or without a transform.
Component* FindComponentInParents(GameObject& gameObject, int32_t classID);
Component* FindComponentInParentsExactType(GameObject& gameObject, int32_t classID);

// For MonoBehaviour: the first script behaviour whose managed instance exists and is of the script's
// class or one derived from it; null without a script or script class. Any other class:
// GameObject::QueryComponent.
Component* QueryComponentWithScriptClass(GameObject& gameObject, int32_t classID, Object* script);

// Delivers the message to the components of every game object active when the call starts, in
// ascending instance-ID order; ones destroyed or deactivated meanwhile are skipped.
void SendMessageToEveryone(const MessageDescriptor& message, MessageData& data);

// The tag named by the string; an undefined name raises "Tag: %s is not defined!" into the calling
// script and does not return.
int32_t ScriptingStringToTag(ScriptingStringPtr name);

// "null", or "<name> (<type>)" where the type is the script's full class name for a script
// behaviour (empty without a script) and "KavraEngine." + the engine class name otherwise.
std::string GetObjectDescription(Object* object);

// Opens the player log file in the desktop's default application for it.
void OpenConsoleFile();
