#include "Runtime/Animation/SampleAnimation.h"

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
AnimatorSampleMotionHook* s_AnimatorSampleMotion = nullptr;

bool Bind(Transform& root, const std::string& path, int32_t classID, const char* attribute, MonoScript* script,
          BoundCurve& bound)
{
    return BindCurve(GetCurveBinder(), CurveID(path, classID, attribute, script), bound, root);
}

// Transform values are written in place; PostLoad makes the transform take them.
void AfterTransformWrite(const BoundCurve& bound)
{
    if (bound.targetObject != nullptr)
        bound.targetObject->PostLoad(kPostLoadDefault);
}
} // namespace

void SetAnimatorSampleMotionHook(AnimatorSampleMotionHook* hook)
{
    s_AnimatorSampleMotion = hook;
}

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode)
{
    float start = 0.0f, stop = 0.0f;
    clip.GetRange(start, stop);
    const float wrapped = WrapTime(time, start, stop, wrapMode);
    if (s_AnimatorSampleMotion != nullptr && s_AnimatorSampleMotion(gameObject, clip, time))
        return;
    Transform* root = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    if (root == nullptr)
        return;
    BoundCurve bound;
    for (QuaternionCurve& c : clip.GetRotationCurves())
    {
        if (c.curve.GetKeyCount() < 2 || !Bind(*root, c.path, ClassID_Transform, "m_LocalRotation", nullptr, bound))
            continue;
        Quaternionf q = c.curve.EvaluateClamp(wrapped);
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = length < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)
                           : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
        *static_cast<Quaternionf*>(bound.targetPtr) = q;
        AfterTransformWrite(bound);
    }
    for (Vector3Curve& c : clip.GetPositionCurves())
    {
        if (c.curve.GetKeyCount() < 2 || !Bind(*root, c.path, ClassID_Transform, "m_LocalPosition", nullptr, bound))
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = c.curve.EvaluateClamp(wrapped);
        AfterTransformWrite(bound);
    }
    for (Vector3Curve& c : clip.GetScaleCurves())
    {
        if (c.curve.GetKeyCount() < 2 || !Bind(*root, c.path, ClassID_Transform, "m_LocalScale", nullptr, bound))
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = c.curve.EvaluateClamp(wrapped);
        AfterTransformWrite(bound);
    }
    for (FloatCurve& c : clip.GetFloatCurves())
    {
        MonoScript* script = c.script.GetInstanceID() != 0 ? static_cast<MonoScript*>(c.script) : nullptr;
        if (c.curve.GetKeyCount() < 2 || !Bind(*root, c.path, c.classID, c.attribute.c_str(), script, bound))
            continue;
        if (SetBoundCurveFloatValue(bound, c.curve.EvaluateClamp(wrapped)))
            NotifyBoundCurveWritten(bound);
    }
}
