/*
 * Carries one Animator from its state machines to the avatar's skeleton pose through shared
 * memory, scratch and output records. Stepping the machines sets m_AnyIKOnFeet, which decides
 * whether the retargeted pose has its feet stabilised. The root motion moves m_AvatarX first,
 * because retargeting takes it as root and the final write puts it in node 0. Retargeting fills
 * m_HumanLocalPose, the IK pass adjusts it, and the final write turns it into avatar nodes, so
 * these steps depend on that order. Foot goals stored by the IK pass are the starting point of the
 * next update.
 */
#include "Runtime/Animation/Core/EvaluationEntryPoints.h"

#include "Runtime/Animation/Core/HumanIK.h"
#include "Runtime/Animation/Core/HumanMuscle.h"
#include "Runtime/Animation/Core/Retarget.h"

#include <algorithm>
#include <cmath>

namespace
{
float4 AngleVector(const float4& q)
{
    const float w = q.w() == 0.0f ? 0.000001f : q.w();
    return float4(2.0f * std::atan(q.x() / w), 2.0f * std::atan(q.y() / w), 2.0f * std::atan(q.z() / w), 0.0f);
}

float Length3(const float4& v) { return std::sqrt(Dot3(v, v)); }
} // namespace

// Dereferences the human and the output human pose unchecked; EvaluateHumanPoseOutput tests both
// before calling this once per foot.
void StabilizeFootGoal(bool isLeft, const AvatarConstant& avatar, const AnimatorFrameInput& input, AvatarRuntimeMemory& memory,
                       const AvatarScratch& scratch, AnimatorFrameOutput& output)
{
    HumanGoal& goal = output.m_HumanPose->m_GoalArray[isLeft ? kLeftFootGoal : kRightFootGoal];
    xform& footMemory = isLeft ? memory.m_LeftFootX : memory.m_RightFootX;
    const float footSpeed = isLeft ? scratch.m_LeftFootSpeed : scratch.m_RightFootSpeed;
    const float footAngularSpeed = isLeft ? scratch.m_LeftFootAngularSpeed : scratch.m_RightFootAngularSpeed;
    const xform& A = memory.m_AvatarX;
    const xform& next = scratch.m_NextAvatarX;
    // Turn and move are the lengths of the step from the current avatar X to the next one. They
    // widen the foot's limits below, so a foot can keep up with a moving body.
    const float avatarTurn = Length3(AngleVector(NormalizeQuat(QuatProduct(QuatConjugate(A.q), next.q))));
    const float avatarMove = Length3(RotateVector(QuatConjugate(A.q), next.t - A.t));
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    const Human& human = *avatar.m_Human;
    // Left and right get opposite signs: with scale 1 and spacing 0.1 the offsets are -0.1 and 0.1
    // along the goal's own z axis. The lambda drops y, so a tilted foot is never raised or lowered
    // by it.
    const float o = (isLeft ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing;
    auto spacing = [&A, o](const float4& q) {
        const float4 r = RotateVector(q, float4(0.0f, 0.0f, o, 0.0f));
        return float4(A.s.x() * r.x(), 0.0f, A.s.z() * r.z(), 0.0f);
    };

    // A paused Animator (no time step) has no speed to follow with: the foot stays where it was.
    const float dt = input.m_DeltaTime;
    // On the first evaluation there is no earlier goal to follow, so the animated goal is taken as
    // it is.
    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        // The IK pass keeps the final goal, spacing included: the spacing comes off before the foot is
        // followed and goes on again after, or a planted foot would walk sideways by it every update.
        xform prev = footMemory;
        prev.t = prev.t - spacing(prev.q);
        // Both differences are expressed in the previous foot's frame, and are applied in that
        // frame again when the new foot is composed.
        float4 dT = RotateVector(QuatConjugate(prev.q), goal.m_X.t - prev.t);
        float4 dQ = NormalizeQuat(QuatProduct(QuatConjugate(prev.q), goal.m_X.q));
        if (dt > 0.0f)
        {
            // Distances are divided by dt to become speeds. With foot speed 0.5, avatar move 0.02
            // and dt 0.02, the limit is 0.5 + 1 = 1.5.
            const float limitT = footSpeed + avatarMove / dt;
            const float limitR = footAngularSpeed + avatarTurn / dt;
            const float distance = Length3(dT);
            if (distance > 0.0f)
            {
                // Up to 0.1 the foot stays planted, and above 1 the limit doubles so that it
                // catches up. A limit of 1.5 becomes 3; a goal 0.1 away at dt 0.02 needs speed 5,
                // so the step is scaled by 3/5 to 0.06.
                float L = limitT <= 0.1f ? 0.0f : limitT;
                if (L > 1.0f)
                    L *= 2.0f;
                const float speed = distance / dt;
                // The min keeps the factor at 1 or below, so the foot never overshoots its goal.
                // The distance test above keeps speed from being zero.
                dT = dT * (std::min(L, speed) / speed);
            }
            const float4 a = AngleVector(dQ);
            const float turn = Length3(a);
            if (turn > 0.0f)
            {
                // The same dead zone and doubling for rotation, in radians per second: about 10
                // and 100 degrees.
                float R = limitR <= 0.17453292f ? 0.0f : limitR;
                if (R > 1.7453293f)
                    R *= 2.0f;
                const float turnSpeed = turn / dt;
                dQ = HalfAngleTangentQuat(a * (std::min(R, turnSpeed) / turnSpeed));
            }
        }
        else
        {
            dT = float4(0.0f);
            dQ = QuatIdentity();
        }
        // Stored here without spacing; EvaluateIKPass later overwrites it with the final goal,
        // whose spacing the next update takes off.
        footMemory = xform(prev.t + RotateVector(prev.q, prev.s * dT), NormalizeQuat(QuatProduct(prev.q, dQ)), prev.s);
        goal.m_X = footMemory;
    }

    goal.m_X.t = goal.m_X.t + spacing(goal.m_X.q);
}

void EvaluateStateMachines(const AvatarConstant&, const AnimatorFrameInput& input, AnimatorFrameOutput&, AvatarRuntimeMemory& memory,
                           AvatarScratch& scratch, const ControllerConstant* controller)
{
    if (controller == nullptr || scratch.m_ControllerScratch == nullptr || memory.m_ControllerMemory.IsNull())
        return;
    scratch.m_AnyIKOnFeet = false;
    if (controller->m_StateMachineCount == 0)
        return;
    ControllerScratch& controllerScratch = *scratch.m_ControllerScratch;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
    {
        StateGotoRequest* gotoRequest = nullptr;
        // Several layers can play one machine through different motion sets, so all layers are
        // searched for those naming machine i.
        for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
        {
            const LayerConstant& layer = *controller->m_LayerArray[l];
            if (layer.m_StateMachineIndex != i)
                continue;
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            // Motion set 0 has full weight in the timing. Another set counts only if its layer
            // affects timing: at layer weight 0.4 it gets 0.4, otherwise 0. The array is shared by
            // the machines, so it is filled just before each one is stepped.
            if (controllerScratch.m_MotionSetWeights != nullptr && m < controller->m_StateMachineArray[i]->m_MotionSetCount)
                controllerScratch.m_MotionSetWeights[m] =
                    m == 0 ? 1.0f : (layer.m_SyncedLayerAffectsTiming ? controllerMemory.m_LayerWeights[l] : 0.0f);
            // Requests are indexed by layer, not by machine, and only a layer playing motion set 0
            // hands one on.
            if (m == 0 && input.m_GotoStateArray != nullptr)
                gotoRequest = &input.m_GotoStateArray[l];
        }
        StateMachineInput machineInput;
        machineInput.deltaTime = input.m_DeltaTime;
        machineInput.parameters = controllerMemory.m_Values.Get();
        machineInput.motionSetWeights = controllerScratch.m_MotionSetWeights;
        machineInput.gotoRequest = gotoRequest;
        StateMachineOutput& machineOutput = *controllerScratch.m_StateMachineOutputs[i];
        const StateMachineConstant& machine = *controller->m_StateMachineArray[i];
        StateMachineMemory& machineMemory = *controllerMemory.m_StateMachineMemory[i];
        // A lone looping state moves only its time: its workspaces stay untouched.
        if (!StepSteadyStateMachine(machine, machineInput, machineOutput, machineMemory))
        {
            StateMachineWorkspace& workspace = *controllerScratch.m_StateMachineWorkspaces[i];
            workspace.m_ValuesConstant = controller->m_Values.Get();
            EvaluateStateMachine(machine, machineInput, machineOutput, machineMemory, workspace);
        }
        // One machine with foot IK in its current or next state is enough to stabilise both feet.
        if (machineOutput.current.ikOnFeet || machineOutput.next.ikOnFeet)
            scratch.m_AnyIKOnFeet = true;
    }
}

void IntegrateAvatarX(const AvatarConstant& avatar, const AnimatorFrameInput&, AnimatorFrameOutput& output,
                      AvatarRuntimeMemory& memory, AvatarScratch&)
{
    const bool human = AvatarIsHuman(avatar);
    if ((!human && !AvatarHasRootMotionBone(avatar)) || output.m_Motion == nullptr)
        return;
    xform d = output.m_Motion->m_DX;
    // Humanoid root motion is scaled to the avatar's size: at scale 0.5 a step of 0.2 moves it
    // 0.1. Bone root motion is used unscaled.
    if (human)
        d.t = d.t * avatar.m_Human->m_Scale;
    memory.m_AvatarX = ComposeXform(memory.m_AvatarX, d);
}

void EvaluateHumanPoseOutput(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                             AvatarRuntimeMemory& memory, AvatarScratch& scratch, const ControllerConstant* controller)
{
    if (controller == nullptr || !AvatarIsHuman(avatar) || scratch.m_HumanLocalPose == nullptr || output.m_HumanPose == nullptr)
        return;
    const xform root = memory.m_AvatarX;
    HumanPose local;
    const HumanPose* second = nullptr;
    // If layers affect the mass centre, the full pose replaces the mass-centre pose and is the
    // single source. Otherwise, with several layers, the full pose goes in as a second source,
    // copied first because output.m_HumanPose is also handed to the same RetargetTo call.
    if (input.m_LayersAffectMassCenter)
        HumanPoseCopy(*output.m_MassCenterHumanPose, *output.m_HumanPose, false);
    else if (controller->m_LayerCount > 1)
    {
        HumanPoseCopy(local, *output.m_HumanPose, false);
        second = &local;
    }
    RetargetTo(*avatar.m_Human, *output.m_MassCenterHumanPose, second, root, *output.m_HumanPose, *scratch.m_HumanLocalPose,
               *scratch.m_HumanGlobalPose);
    if (scratch.m_AnyIKOnFeet)
    {
        StabilizeFootGoal(true, avatar, input, memory, scratch, output);
        StabilizeFootGoal(false, avatar, input, memory, scratch, output);
    }
}

void EvaluateIKPass(const AvatarConstant& avatar, const AnimatorFrameInput&, AnimatorFrameOutput& output, AvatarRuntimeMemory& memory,
                    AvatarScratch& scratch, const ControllerConstant* controller)
{
    if (controller == nullptr || !AvatarIsHuman(avatar) || scratch.m_HumanLocalPose == nullptr || output.m_HumanPose == nullptr)
        return;
    HumanPose& pose = *output.m_HumanPose;
    bool needed = pose.m_LookAtWeight.x() > 0.0f || pose.m_LookAtWeight.y() > 0.0f || pose.m_LookAtWeight.z() > 0.0f ||
                  pose.m_LookAtWeight.w() > 0.0f;
    for (int32_t g = 0; g < kHumanGoalCount && !needed; ++g)
        needed = pose.m_GoalArray[g].m_WeightT > 0.0f || pose.m_GoalArray[g].m_WeightR > 0.0f;
    // The root is written even when no IK is needed, and before the global pose is computed from
    // it.
    scratch.m_HumanLocalPose->m_X[0] = pose.m_RootX;
    const Human& human = *avatar.m_Human;
    if (needed)
    {
        SkeletonPoseComputeGlobal(*human.m_Skeleton, *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose);
        HumanIK(human, pose, *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose, *scratch.m_HumanWorkPose);
    }
    // Kept whether or not IK ran, since StabilizeFootGoal starts from these next time.
    memory.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    // Clearing the weights means a goal or look-at must be weighted again before another pass
    // solves it.
    pose.m_LookAtWeight = float4(0.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0.0f;
}

void WriteHumanSkeletonPose(const AvatarConstant& avatar, const AnimatorFrameInput&, AnimatorFrameOutput& output,
                            AvatarRuntimeMemory& memory, AvatarScratch& scratch)
{
    if (!AvatarIsHuman(avatar) || scratch.m_HumanLocalPose == nullptr || output.m_SkeletonPose == nullptr ||
        avatar.m_HumanSkeletonIndexCount == 0 || avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    const int32_t* index = avatar.m_HumanSkeletonIndexArray.Get();
    // The avatar node that human node 0 maps to; negative when it has none, and then only the
    // avatar's own pose with its new root is output.
    const int32_t r = index[0];
    SkeletonPose& global = *scratch.m_HumanGlobalPose;
    SkeletonPose& out = *output.m_SkeletonPose;
    // The global buffer holds local transforms from here on. SkeletonPoseCopy takes its source
    // first, unlike HumanPoseCopy.
    SkeletonPoseCopy(*scratch.m_HumanLocalPose, global);
    HumanDistributeTwist(human, global, *scratch.m_HumanWorkPose);
    SkeletonPoseCopy(*avatar.m_AvatarSkeletonPose, out);
    out.m_X[0] = memory.m_AvatarX;
    if (r < 0)
        return;
    SkeletonPoseComputeGlobalChain(avatarSkeleton, out, out, r, 0);
    // Node 1's global transform must be taken while the human root is still in node 0. Swapping in
    // avatar node r and going back to local then keeps node 1 in place under its new parent.
    if (humanSkeleton.m_Count > 1)
        SkeletonPoseComputeGlobalChain(humanSkeleton, global, global, 1, 1);
    global.m_X[0] = out.m_X[r];
    SkeletonPoseComputeLocalChain(avatarSkeleton, out, out, r, 0);
    if (humanSkeleton.m_Count > 1)
        SkeletonPoseComputeLocalChain(humanSkeleton, global, global, 1, 1);
    // Node r is local again by now, so the scatter writes its own value back instead of the human
    // root.
    global.m_X[0] = out.m_X[r];
    SkeletonPoseScatter(global, out, avatar.m_HumanSkeletonIndexCount, index);
}
