#pragma once
// One clip sampled at one time onto a game object: the engine side of the script call
// GameObject.SampleAnimation. An animator on the object gets the first say through a hook (the
// animator installs it); otherwise the clip's curves are bound below the object's transform and
// written once.
#include <cstdint>

class AnimationClip;
class GameObject;

// The animator's sampling of a clip at an unwrapped time; true when it handled the motion.
typedef bool AnimatorSampleMotionHook(GameObject& gameObject, AnimationClip& clip, float time);
void SetAnimatorSampleMotionHook(AnimatorSampleMotionHook* hook);

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode);
