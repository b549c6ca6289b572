#pragma once
// Per-instance records (memories, inputs, outputs, workspaces) on the labelled heap, record by record.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Foundation/MemoryLabels.h"

class AnimationHeapAllocator final : public AnimationAllocator
{
public:
    explicit AnimationHeapAllocator(MemoryLabel label) : m_Label(label) {}

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* address) override;

    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};
