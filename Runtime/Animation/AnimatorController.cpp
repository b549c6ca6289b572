#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ControllerConstantTransfer.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(AnimatorController)

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(4096)
{
}

AnimatorController::~AnimatorController()
{
    ReleaseConstant();
}

void AnimatorController::InitializeClass()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
    RegisterTypeNameEquivalence("HumanLayerConstant", "LayerConstant");
}

void AnimatorController::ReleaseConstant()
{
    m_Controller = nullptr;
    m_Allocator.Release();
}

void AnimatorController::AdoptConstant(ControllerConstant* constant, uint32_t size)
{
    m_Controller = constant;
    m_ControllerSize = constant != nullptr ? size : 0;
}

template<class TransferFunction>
void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    const char* failure = avatarconstant::TransferOwnedConstant<controllerconstant::ControllerConstantField>(
        transfer, m_Allocator, m_Controller, m_ControllerSize, 4, "m_Controller");
    if (failure == nullptr)
        return;
    KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(), "Animator controller '%s': constant dropped, %s", GetName(), failure);
    ReleaseConstant();
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    else
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        TransferConstant(transfer);
        // Readers keep the first string of a repeated key.
        if (transfer.IsReading())
            m_TOS.clear();
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Align();
    }
}
