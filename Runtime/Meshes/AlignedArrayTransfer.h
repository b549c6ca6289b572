#pragma once
// A vector field followed by an alignment to 4, as its type tree records it: the align flag on the
// field's "Array" node (the way strings carry it), not on the field. The bytes in every transfer are
// the same as those of Transfer then Align.
#include <cstdint>
#include <type_traits>

#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

template<class TransferFunction, class Container>
void TransferArrayAlignedInside(TransferFunction& transfer, Container& data, const char* name, uint32_t metaFlags = 0)
{
    transfer.Transfer(data, name, metaFlags);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        TypeTree* parent = transfer.GetCurrentNode();
        if (parent == nullptr || parent->m_Children.empty())
            return;
        TypeTree& field = parent->m_Children.back();
        if (field.m_Children.empty() || !field.m_Children.back().m_IsArray)
            return;
        field.m_MetaFlag &= ~MetaFlag::AlignAfter;
        field.m_Children.back().m_MetaFlag |= MetaFlag::AlignAfter;
        field.m_MetaFlag |= MetaFlag::ChildAligns;
    }
}
