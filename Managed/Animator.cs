using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    public enum AvatarTarget { Root = 0, Body = 1, LeftFoot = 2, RightFoot = 3, LeftHand = 4, RightHand = 5 }
    public enum AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 }
    public enum AnimatorCullingMode { AlwaysAnimate = 0, BasedOnRenderers = 1 }

    // Which axes and how much of the rotation target matching moves.
    [StructLayout(LayoutKind.Sequential)]
    public struct MatchTargetWeightMask
    {
        Vector3 m_PositionXYZWeight;
        float m_RotationWeight;

        public MatchTargetWeightMask(Vector3 positionXYZWeight, float rotationWeight)
        {
            m_PositionXYZWeight = positionXYZWeight;
            m_RotationWeight = rotationWeight;
        }
        public Vector3 positionXYZWeight { get { return m_PositionXYZWeight; } set { m_PositionXYZWeight = value; } }
        public float rotationWeight { get { return m_RotationWeight; } set { m_RotationWeight = value; } }
    }

    public partial struct AnimationInfo
    {
        public AnimationClip clip { get { return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : null; } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AnimationClip ClipInstanceToScriptingObject(int instanceID);
    }

    // Plays a controller on its game object, optionally through an avatar; scripts steer it through
    // parameters, state jumps, IK and target matching.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Animator : Behaviour
    {
        const MethodImplOptions I = MethodImplOptions.InternalCall;

        public extern bool isOptimizable { [MethodImpl(I)] get; }
        public extern bool isHuman { [MethodImpl(I)] get; }
        public extern bool hasRootMotion { [MethodImpl(I)] get; }
        public extern bool hasTransformHierarchy { [MethodImpl(I)] get; }
        public extern bool isMatchingTarget { [MethodImpl(I)] get; }
        public extern bool isInManagerList { [MethodImpl(I)] get; }
        public extern float humanScale { [MethodImpl(I)] get; }
        public extern Vector3 deltaPosition { [MethodImpl(I)] get; }
        public extern Quaternion deltaRotation { [MethodImpl(I)] get; }
        public extern bool applyRootMotion { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern bool animatePhysics { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern float gravityWeight { [MethodImpl(I)] get; }
        public extern bool stabilizeFeet { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern int layerCount { [MethodImpl(I)] get; }
        public extern float feetPivotActive { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern float pivotWeight { [MethodImpl(I)] get; }
        public extern Vector3 pivotPosition { [MethodImpl(I)] get; }
        public extern float speed { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern Vector3 targetPosition { [MethodImpl(I)] get; }
        public extern Quaternion targetRotation { [MethodImpl(I)] get; }
        public extern Transform avatarRoot { [MethodImpl(I)] get; }
        public extern RuntimeAnimatorController runtimeAnimatorController { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern Avatar avatar { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern bool layersAffectMassCenter { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern float leftFeetBottomHeight { [MethodImpl(I)] get; }
        public extern float rightFeetBottomHeight { [MethodImpl(I)] get; }
        public extern bool logWarnings { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern bool fireEvents { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern AnimatorCullingMode cullingMode { [MethodImpl(I)] get; [MethodImpl(I)] set; }

        // Recording the evaluation state frame by frame and playing it back at any time within it.
        [MethodImpl(I)] public extern void StartRecording(int frameCount);
        [MethodImpl(I)] public extern void StopRecording();
        [MethodImpl(I)] public extern void StartPlayback();
        [MethodImpl(I)] public extern void StopPlayback();
        public extern float playbackTime { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern float recorderStartTime { [MethodImpl(I)] get; [MethodImpl(I)] set; }
        public extern float recorderStopTime { [MethodImpl(I)] get; [MethodImpl(I)] set; }

        // Value-type properties go through ref forms.
        public Vector3 rootPosition { get { Vector3 v; INTERNAL_get_rootPosition(out v); return v; } set { INTERNAL_set_rootPosition(ref value); } }
        public Quaternion rootRotation { get { Quaternion q; INTERNAL_get_rootRotation(out q); return q; } set { INTERNAL_set_rootRotation(ref value); } }
        public Vector3 bodyPosition { get { Vector3 v; INTERNAL_get_bodyPosition(out v); return v; } set { INTERNAL_set_bodyPosition(ref value); } }
        public Quaternion bodyRotation { get { Quaternion q; INTERNAL_get_bodyRotation(out q); return q; } set { INTERNAL_set_bodyRotation(ref value); } }
        [MethodImpl(I)] extern void INTERNAL_get_rootPosition(out Vector3 value);
        [MethodImpl(I)] extern void INTERNAL_set_rootPosition(ref Vector3 value);
        [MethodImpl(I)] extern void INTERNAL_get_rootRotation(out Quaternion value);
        [MethodImpl(I)] extern void INTERNAL_set_rootRotation(ref Quaternion value);
        [MethodImpl(I)] extern void INTERNAL_get_bodyPosition(out Vector3 value);
        [MethodImpl(I)] extern void INTERNAL_set_bodyPosition(ref Vector3 value);
        [MethodImpl(I)] extern void INTERNAL_get_bodyRotation(out Quaternion value);
        [MethodImpl(I)] extern void INTERNAL_set_bodyRotation(ref Quaternion value);

        [MethodImpl(I)] public extern Vector3 GetIKPosition(AvatarIKGoal goal);
        public void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_CALL_SetIKPosition(goal, ref goalPosition); }
        [MethodImpl(I)] extern void INTERNAL_CALL_SetIKPosition(AvatarIKGoal goal, ref Vector3 goalPosition);
        [MethodImpl(I)] public extern Quaternion GetIKRotation(AvatarIKGoal goal);
        public void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { INTERNAL_CALL_SetIKRotation(goal, ref goalRotation); }
        [MethodImpl(I)] extern void INTERNAL_CALL_SetIKRotation(AvatarIKGoal goal, ref Quaternion goalRotation);
        [MethodImpl(I)] public extern float GetIKPositionWeight(AvatarIKGoal goal);
        [MethodImpl(I)] public extern void SetIKPositionWeight(AvatarIKGoal goal, float value);
        [MethodImpl(I)] public extern float GetIKRotationWeight(AvatarIKGoal goal);
        [MethodImpl(I)] public extern void SetIKRotationWeight(AvatarIKGoal goal, float value);
        public void SetLookAtPosition(Vector3 lookAtPosition) { INTERNAL_CALL_SetLookAtPosition(ref lookAtPosition); }
        [MethodImpl(I)] extern void INTERNAL_CALL_SetLookAtPosition(ref Vector3 lookAtPosition);
        public void SetLookAtWeight(float weight) { SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight) { SetLookAtWeight(weight, bodyWeight, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, 0.5f); }
        [MethodImpl(I)] public extern void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);

        [MethodImpl(I)] public extern string GetLayerName(int layerIndex);
        [MethodImpl(I)] public extern float GetLayerWeight(int layerIndex);
        [MethodImpl(I)] public extern void SetLayerWeight(int layerIndex, float weight);
        [MethodImpl(I)] public extern AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex);
        [MethodImpl(I)] public extern AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex);
        [MethodImpl(I)] public extern AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex);
        [MethodImpl(I)] public extern AnimationInfo[] GetCurrentAnimationClipState(int layerIndex);
        [MethodImpl(I)] public extern AnimationInfo[] GetNextAnimationClipState(int layerIndex);
        [MethodImpl(I)] public extern bool IsInTransition(int layerIndex);

        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask, float startNormalizedTime)
        {
            MatchTarget(matchPosition, matchRotation, targetBodyPart, weightMask, startNormalizedTime, 1.0f);
        }
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(ref matchPosition, ref matchRotation, targetBodyPart, ref weightMask, startNormalizedTime, targetNormalizedTime);
        }
        [MethodImpl(I)] extern void INTERNAL_CALL_MatchTarget(ref Vector3 matchPosition, ref Quaternion matchRotation, AvatarTarget targetBodyPart, ref MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime);
        public void InterruptMatchTarget() { InterruptMatchTarget(true); }
        [MethodImpl(I)] public extern void InterruptMatchTarget(bool completeMatch);

        public void CrossFade(string stateName, float transitionDuration) { CrossFade(StringToHash(stateName), transitionDuration, -1, float.NegativeInfinity); }
        public void CrossFade(string stateName, float transitionDuration, int layer) { CrossFade(StringToHash(stateName), transitionDuration, layer, float.NegativeInfinity); }
        public void CrossFade(string stateName, float transitionDuration, int layer, float normalizedTime) { CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime); }
        public void CrossFade(int stateNameHash, float transitionDuration) { CrossFade(stateNameHash, transitionDuration, -1, float.NegativeInfinity); }
        public void CrossFade(int stateNameHash, float transitionDuration, int layer) { CrossFade(stateNameHash, transitionDuration, layer, float.NegativeInfinity); }
        [MethodImpl(I)] public extern void CrossFade(int stateNameHash, float transitionDuration, int layer, float normalizedTime);
        public void Play(string stateName) { Play(StringToHash(stateName), -1, float.NegativeInfinity); }
        public void Play(string stateName, int layer) { Play(StringToHash(stateName), layer, float.NegativeInfinity); }
        public void Play(string stateName, int layer, float normalizedTime) { Play(StringToHash(stateName), layer, normalizedTime); }
        public void Play(int stateNameHash) { Play(stateNameHash, -1, float.NegativeInfinity); }
        public void Play(int stateNameHash, int layer) { Play(stateNameHash, layer, float.NegativeInfinity); }
        [MethodImpl(I)] public extern void Play(int stateNameHash, int layer, float normalizedTime);

        [MethodImpl(I)] public extern void SetTarget(AvatarTarget targetIndex, float targetNormalizedTime);
        [MethodImpl(I)] public extern bool IsControlled(Transform transform);
        [MethodImpl(I)] public extern bool IsBoneTransform(Transform transform);
        // humanBoneId: a HumanTrait bone index.
        [MethodImpl(I)] public extern Transform GetBoneTransform(int humanBoneId);
        [MethodImpl(I)] public static extern int StringToHash(string name);
        [MethodImpl(I)] public extern void Update(float deltaTime);

        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public void SetFloat(string name, float value, float dampTime, float deltaTime) { SetFloatStringDamp(name, value, dampTime, deltaTime); }
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
        public void SetFloat(int id, float value, float dampTime, float deltaTime) { SetFloatIDDamp(id, value, dampTime, deltaTime); }
        public float GetFloat(string name) { return GetFloatString(name); }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public void SetTrigger(string name) { SetTriggerString(name); }
        public void SetTrigger(int id) { SetTriggerID(id); }
        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public void ResetTrigger(int id) { ResetTriggerID(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }
        [MethodImpl(I)] extern void SetFloatString(string name, float value);
        [MethodImpl(I)] extern void SetFloatID(int id, float value);
        [MethodImpl(I)] extern float GetFloatString(string name);
        [MethodImpl(I)] extern float GetFloatID(int id);
        [MethodImpl(I)] extern void SetBoolString(string name, bool value);
        [MethodImpl(I)] extern void SetBoolID(int id, bool value);
        [MethodImpl(I)] extern bool GetBoolString(string name);
        [MethodImpl(I)] extern bool GetBoolID(int id);
        [MethodImpl(I)] extern void SetIntegerString(string name, int value);
        [MethodImpl(I)] extern void SetIntegerID(int id, int value);
        [MethodImpl(I)] extern int GetIntegerString(string name);
        [MethodImpl(I)] extern int GetIntegerID(int id);
        [MethodImpl(I)] extern void SetTriggerString(string name);
        [MethodImpl(I)] extern void SetTriggerID(int id);
        [MethodImpl(I)] extern void ResetTriggerString(string name);
        [MethodImpl(I)] extern void ResetTriggerID(int id);
        [MethodImpl(I)] extern bool IsParameterControlledByCurveString(string name);
        [MethodImpl(I)] extern bool IsParameterControlledByCurveID(int id);
        [MethodImpl(I)] extern void SetFloatStringDamp(string name, float value, float dampTime, float deltaTime);
        [MethodImpl(I)] extern void SetFloatIDDamp(int id, float value, float dampTime, float deltaTime);
    }
}
