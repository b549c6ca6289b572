/*
 * Keeps a table with one binding slot per ScriptRecordClass, through which callers reach the
 * functions that describe and convert a record. The curve and gradient slots are filled from a
 * template, with some functions replaced, and the other slots start null until
 * SetScriptRecordBinding fills them. The table stores bare pointers, so an installed binding must
 * live as long as it stays in its slot.
 */
#include "Runtime/Mono/ScriptRecordBinding.h"

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"

namespace
{
// The stored curve declares version 2, and its three fields carry meta flag 0x1 (which the nodes
// below them inherit).
void MarkPlainField(TypeTree& node)
{
    node.m_MetaFlag |= 0x1;
    for (TypeTree& child : node.m_Children)
        MarkPlainField(child);
}

void DescribeCurve(void* record, TypeTreeBuilder& transfer)
{
    transfer.SetVersion(2);
    static_cast<AnimationCurve*>(record)->Transfer(transfer);
    if (TypeTree* node = transfer.GetCurrentNode())
    {
        // Starting at the children leaves the flags of the curve's own node as they are.
        for (TypeTree& child : node->m_Children)
            MarkPlainField(child);
    }
}

void ConvertCurve(void* record, ConvertingReader& transfer)
{
    // The same version as in DescribeCurve; the two have to change together.
    transfer.SetVersion(2);
    static_cast<AnimationCurve*>(record)->Transfer(transfer);
}

ScriptRecordBinding MakeCurveBinding()
{
    ScriptRecordBinding binding = MakeScriptRecordBinding<AnimationCurve>("AnimationCurve");
    binding.describe = &DescribeCurve;
    binding.convert = &ConvertCurve;
    binding.remap = nullptr;
    return binding;
}

ScriptRecordBinding MakeGradientBinding()
{
    ScriptRecordBinding binding = MakeScriptRecordBinding<Gradient>("GradientNEW");
    binding.remap = nullptr;
    return binding;
}

const ScriptRecordBinding s_CurveBinding = MakeCurveBinding();
const ScriptRecordBinding s_GradientBinding = MakeGradientBinding();

// The position here is the enum value, so the order must follow ScriptRecordClass.
const ScriptRecordBinding* s_Bindings[kScriptRecordClassCount] = {&s_CurveBinding, &s_GradientBinding, nullptr, nullptr};
} // namespace

const ScriptRecordBinding* GetScriptRecordBinding(ScriptRecordClass which)
{
    // The unsigned cast lets one comparison refuse negative values too: -1 becomes 4294967295.
    return (uint32_t)which < (uint32_t)kScriptRecordClassCount ? s_Bindings[which] : nullptr;
}

const ScriptRecordBinding* SetScriptRecordBinding(ScriptRecordClass which, const ScriptRecordBinding* binding)
{
    if ((uint32_t)which >= (uint32_t)kScriptRecordClassCount)
        return nullptr;
    // Returned so that the caller can put it back later; null means an empty slot or, above, a
    // value out of range.
    const ScriptRecordBinding* previous = s_Bindings[which];
    s_Bindings[which] = binding;
    return previous;
}
