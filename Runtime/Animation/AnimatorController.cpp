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
    void* const savedUserData = transfer.GetUserData();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        // The tree describes default records, the same for every controller.
        AnimationBlockAllocator scratch(4096);
        AvatarTransferContext context(scratch);
        ControllerConstant* defaults = AllocateAnimationRecord<ControllerConstant>(scratch);
        if (defaults == nullptr)
            return;
        transfer.SetUserData(&context);
        controllerconstant::ControllerConstantField field{*defaults};
        transfer.Transfer(field, "m_Controller");
        transfer.SetUserData(savedUserData);
    }
    else
    {
        if (m_Controller == nullptr)
        {
            size_t firstBlock = m_ControllerSize;
            if constexpr (!std::is_same_v<TransferFunction, DirectWriter>)
                firstBlock = avatarconstant::FirstBlockSize(transfer, firstBlock);
            m_Allocator.AddBlock(firstBlock);
            m_Controller = AllocateAnimationRecord<ControllerConstant>(m_Allocator);
        }
        AvatarTransferContext context(m_Allocator);
        if (m_Controller == nullptr)
            context.Fail("no memory for it");
        else
        {
            transfer.SetUserData(&context);
            controllerconstant::ControllerConstantField field{*m_Controller};
            transfer.Transfer(field, "m_Controller");
            transfer.SetUserData(savedUserData);
        }
        if constexpr (!std::is_same_v<TransferFunction, DirectWriter>)
        {
            if (const char* failure = avatarconstant::ReadFailure(transfer, context))
            {
                KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(), "Animator controller '%s': constant dropped, %s", GetName(),
                                    failure);
                ReleaseConstant();
            }
        }
    }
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
