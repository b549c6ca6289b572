#pragma once
// Calls an animation event's method on every script behaviour of the receiving game object.
#include "Runtime/Animation/AnimationEvent.h"

class Component;
#include <mono/metadata/object-forward.h>

// True when the receiver's game object is active (whether or not a method was found); false, and
// nothing called, when it is inactive.
bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& receiver);

// The record a managed AnimationEvent points at; null once its call has returned.
AnimationEvent* GetAnimationEventOfWrapper(MonoObject* wrapper);
