#pragma once
// The humanoid ID spaces: the core's body tables and its one-hand tables composed into 54 bones
// (body, left hand, right hand) and 92 muscles, with their display names and mapping queries.
#include <cstdint>
#include <string>
#include <vector>

namespace HumanTrait
{
namespace Body
{
int32_t BoneCount();
int32_t MuscleCount();
} // namespace Body
namespace LeftFinger
{
int32_t BoneCount();
int32_t MuscleCount();
bool IsLeftHand();
} // namespace LeftFinger
namespace RightFinger
{
int32_t BoneCount();
int32_t MuscleCount();
bool IsLeftHand();
} // namespace RightFinger

constexpr int32_t kBoneCount = 54;
constexpr int32_t kMuscleCount = 92;
constexpr int32_t kLeftFingerBoneBase = 24;
constexpr int32_t kRightFingerBoneBase = 39;
constexpr int32_t kLeftFingerMuscleBase = 52;
constexpr int32_t kRightFingerMuscleBase = 72;

// The full lists; the position is the ID. Each call returns its own copy.
std::vector<std::string> GetBoneNames();
std::vector<std::string> GetMuscleNames();

// Body entries for 0..23 and 0..51; empty outside.
std::string GetBodyBoneName(int32_t id);
std::string GetBodyMuscleName(int32_t id);
// "Left "/"Right " followed by finger and phalanx (or degree of freedom); the prefix alone out of range.
std::string GetFingerBoneName(int32_t index, bool left);
std::string GetLeftFingerBoneName(int32_t index);
std::string GetRightFingerBoneName(int32_t index);
std::string GetFingerMuscleName(int32_t index, bool left);
std::string GetLeftFingerMuscleName(int32_t index);
std::string GetRightFingerMuscleName(int32_t index);

// -1 when the muscle or the bone's degree of freedom has no counterpart.
int32_t BoneFromMuscle(int32_t muscleId);
int32_t MuscleFromBone(int32_t boneId, int32_t dof);

bool RequiredBone(int32_t boneId);
int32_t RequiredBoneCount();
int32_t GetParentBone(int32_t boneId);
} // namespace HumanTrait
