#pragma once
// Messages sent by name from scripts (SendMessage, SendMessageUpwards, BroadcastMessage): each
// script behaviour of a game object whose class has a method of that name gets it called with the
// value. Only script behaviours receive them, and nothing is logged when nothing receives.
//
// A receiver may destroy game objects of the walk: each walk fixes the game objects it visits
// (by instance ID) before the first call and sends to those that still exist when their turn
// comes, so it never touches a destroyed object and goes on with what remains.
#include <mono/metadata/object.h>

class GameObject;

// The behaviours of an active game object in component order; stops when a receiver destroyed the
// game object. Whether a method was called.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* value);
// The game object, then each ancestor from the parent up.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* value);
// The game object, then its descendants depth first in child order.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* value);
