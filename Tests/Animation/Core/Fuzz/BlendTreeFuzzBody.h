#pragma once
// Arbitrary bytes read as a blend tree the way a reader fills one (every count first, then arrays
// that must be backed by bytes), checked with ValidateBlendTree, and, when it passes, evaluated at
// parameter values from the input. Nothing may crash, hang or touch memory outside a block.
//
// Input, little-endian 32-bit words: parameter count, the parameter ids; node count; per node:
// type, x id, y id, clip id, duration, cycle offset, mirror, child count and the child indices,
// then a flags word (bit 0: 1D data, bit 1: 2D data) and the data: 1D = count, thresholds; 2D =
// position count and positions (2 words each), magnitude count and magnitudes, pair vector count
// and vectors (2 words each), pair factor count and factors, neighbour list count and per list a
// count and its entries. The rest: parameter values to evaluate at.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace BlendTreeFuzz
{
struct Outcome
{
    bool read = false;
    bool valid = false;
    int evaluations = 0;
};

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Word(uint32_t& out)
    {
        if (m_Size - m_Pos < 4)
            return false;
        std::memcpy(&out, m_Data + m_Pos, 4);
        m_Pos += 4;
        return true;
    }
    bool Float(float& out)
    {
        uint32_t w;
        if (!Word(w))
            return false;
        std::memcpy(&out, &w, 4);
        return true;
    }
    // count items of words each must remain, before anything is allocated for them.
    bool Has(uint64_t count, uint64_t words) const { return count * words <= (m_Size - m_Pos) / 4; }
    template<typename T>
    bool Array(OffsetPtr<T>& out, uint32_t& storedCount, uint32_t count, AnimationAllocator& allocator)
    {
        static_assert(sizeof(T) % 4 == 0, "word-sized elements");
        if (!Has(count, sizeof(T) / 4))
            return false;
        T* data = AllocateAnimationArray<T>(allocator, count);
        if (count != 0)
        {
            std::memcpy(static_cast<void*>(data), m_Data + m_Pos, size_t(count) * sizeof(T));
            m_Pos += size_t(count) * sizeof(T);
        }
        storedCount = count;
        out = data;
        return true;
    }
    size_t Remaining() const { return (m_Size - m_Pos) / 4; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

inline bool ReadNode(Reader& r, BlendTreeNodeConstant& node, AnimationAllocator& blob)
{
    uint32_t mirror = 0, count = 0, flags = 0;
    if (!r.Word(node.m_BlendType) || !r.Word(node.m_BlendEventID) || !r.Word(node.m_BlendEventYID) ||
        !r.Word(node.m_ClipID) || !r.Float(node.m_Duration) || !r.Float(node.m_CycleOffset) || !r.Word(mirror) ||
        !r.Word(count))
        return false;
    node.m_Mirror = (mirror & 1) != 0;
    if (!r.Array(node.m_ChildIndices, node.m_ChildCount, count, blob) || !r.Word(flags))
        return false;
    if (flags & 1)
    {
        Blend1dDataConstant* data = AllocateAnimationRecord<Blend1dDataConstant>(blob);
        node.m_Blend1dData = data;
        if (!r.Word(count) || !r.Array(data->m_ChildThresholdArray, data->m_ChildCount, count, blob))
            return false;
    }
    if (flags & 2)
    {
        Blend2dDataConstant* data = AllocateAnimationRecord<Blend2dDataConstant>(blob);
        node.m_Blend2dData = data;
        if (!r.Word(count) || !r.Array(data->m_ChildPositionArray, data->m_ChildPositionCount, count, blob) ||
            !r.Word(count) || !r.Array(data->m_ChildMagnitudeArray, data->m_ChildMagnitudeCount, count, blob) ||
            !r.Word(count) || !r.Array(data->m_ChildPairVectorArray, data->m_ChildPairVectorCount, count, blob) ||
            !r.Word(count) || !r.Array(data->m_ChildPairAvgMagInvArray, data->m_ChildPairAvgMagInvCount, count, blob) ||
            !r.Word(count) || !r.Has(count, 1))
            return false;
        MotionNeighborList* lists = AllocateAnimationArray<MotionNeighborList>(blob, count);
        data->m_ChildNeighborListCount = count;
        data->m_ChildNeighborListArray = lists;
        for (uint32_t i = 0; i < count; ++i)
            new (&lists[i]) MotionNeighborList{0, {}};
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t n = 0;
            if (!r.Word(n) || !r.Array(lists[i].m_NeighborArray, lists[i].m_NeighborCount, n, blob))
                return false;
        }
    }
    return true;
}

// A whole tree (parameter ids, then the nodes) from the reader; null when the bytes run out.
inline BlendTreeConstant* ReadTree(Reader& r, AnimationAllocator& blob)
{
    BlendTreeConstant* tree = AllocateAnimationRecord<BlendTreeConstant>(blob);
    uint32_t parameterCount = 0;
    if (!r.Word(parameterCount) || !r.Has(parameterCount, 1))
        return nullptr;
    if (parameterCount != 0)
    {
        ValueArrayConstant* constant = CreateUniformValueArrayConstant(kFloatType, parameterCount, blob);
        for (uint32_t i = 0; i < parameterCount; ++i)
            r.Word(constant->m_ValueArray[i].m_ID);
        tree->m_BlendEventArrayConstant = constant;
    }
    uint32_t nodeCount = 0;
    if (!r.Word(nodeCount) || !r.Has(nodeCount, 9))
        return nullptr;
    OffsetPtr<BlendTreeNodeConstant>* nodes = AllocateAnimationArray<OffsetPtr<BlendTreeNodeConstant>>(blob, nodeCount);
    tree->m_NodeCount = nodeCount;
    tree->m_NodeArray = nodes;
    for (uint32_t i = 0; i < nodeCount; ++i)
        new (&nodes[i]) OffsetPtr<BlendTreeNodeConstant>();
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        BlendTreeNodeConstant* node = AllocateAnimationRecord<BlendTreeNodeConstant>(blob);
        nodes[i] = node;
        if (!ReadNode(r, *node, blob))
            return nullptr;
    }
    return tree;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    Reader r(data, size);
    // The blob never needs more than a few times the input: every array is backed by input words.
    AnimationBlockAllocator blob(4096);
    BlendTreeConstant* tree = ReadTree(r, blob);
    const bool read = tree != nullptr;
    outcome.read = read;
    if (read && ValidateBlendTree(*tree, "fuzz", 0))
    {
        outcome.valid = true;
        AnimationHeapAllocator heap(kMemAnimation);
        BlendTreeMemory* memory = CreateBlendTreeMemory(*tree, heap);
        for (uint32_t l = 0; l < memory->m_NodeCount; ++l)
            memory->m_NodeDurationArray[l] = 1.0f + l;
        BlendTreeOutput* output = CreateBlendTreeOutput(*tree, MaxActiveLeafCount(*tree), heap);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(*tree, heap);
        BlendParameterValues* parameters = CreateBlendParameterValues(*tree, heap);
        ValueArray* values = parameters->m_Values.Get();
        for (int pass = 0; pass < 8 && r.Remaining() != 0; ++pass)
        {
            for (uint32_t i = 0; values != nullptr && i < values->m_FloatCount; ++i)
                if (!r.Float(values->m_FloatValues[i]))
                    break;
            EvaluateBlendTree(*tree, *parameters, *memory, *output, *workspace);
            ++outcome.evaluations;
        }
        DestroyBlendParameterValues(parameters, heap);
        DestroyBlendTreeWorkspace(workspace, heap);
        DestroyBlendTreeOutput(output, heap);
        DestroyBlendTreeMemory(memory, heap);
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}

inline uint32_t FloatWord(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

// The words of a tree built by the engine's own constructors, as ReadTree reads them.
inline void AppendTree(std::vector<uint32_t>& w, const BlendTreeConstant& tree)
{
    auto f = FloatWord;
    const ValueArrayConstant* constant = tree.m_BlendEventArrayConstant.Get();
    w.push_back(constant != nullptr ? constant->m_Count : 0);
    for (uint32_t i = 0; constant != nullptr && i < constant->m_Count; ++i)
        w.push_back(constant->m_ValueArray[i].m_ID);
    w.push_back(tree.m_NodeCount);
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& n = *tree.m_NodeArray[i];
        for (uint32_t v : {n.m_BlendType, n.m_BlendEventID, n.m_BlendEventYID, n.m_ClipID, f(n.m_Duration),
                           f(n.m_CycleOffset), uint32_t(n.m_Mirror), n.m_ChildCount})
            w.push_back(v);
        for (uint32_t c = 0; c < n.m_ChildCount; ++c)
            w.push_back(n.m_ChildIndices[c]);
        const Blend1dDataConstant* d1 = n.m_Blend1dData.Get();
        const Blend2dDataConstant* d2 = n.m_Blend2dData.Get();
        w.push_back((d1 != nullptr ? 1u : 0u) | (d2 != nullptr ? 2u : 0u));
        if (d1 != nullptr)
        {
            w.push_back(d1->m_ChildCount);
            for (uint32_t c = 0; c < d1->m_ChildCount; ++c)
                w.push_back(f(d1->m_ChildThresholdArray[c]));
        }
        if (d2 != nullptr)
        {
            w.push_back(d2->m_ChildPositionCount);
            for (uint32_t c = 0; c < d2->m_ChildPositionCount; ++c)
                w.insert(w.end(), {f(d2->m_ChildPositionArray[c].x), f(d2->m_ChildPositionArray[c].y)});
            w.push_back(d2->m_ChildMagnitudeCount);
            for (uint32_t c = 0; c < d2->m_ChildMagnitudeCount; ++c)
                w.push_back(f(d2->m_ChildMagnitudeArray[c]));
            w.push_back(d2->m_ChildPairVectorCount);
            for (uint32_t c = 0; c < d2->m_ChildPairVectorCount; ++c)
                w.insert(w.end(), {f(d2->m_ChildPairVectorArray[c].x), f(d2->m_ChildPairVectorArray[c].y)});
            w.push_back(d2->m_ChildPairAvgMagInvCount);
            for (uint32_t c = 0; c < d2->m_ChildPairAvgMagInvCount; ++c)
                w.push_back(f(d2->m_ChildPairAvgMagInvArray[c]));
            w.push_back(d2->m_ChildNeighborListCount);
            for (uint32_t c = 0; c < d2->m_ChildNeighborListCount; ++c)
            {
                const MotionNeighborList& list = d2->m_ChildNeighborListArray[c];
                w.push_back(list.m_NeighborCount);
                for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
                    w.push_back(list.m_NeighborArray[k]);
            }
        }
    }
}

inline std::vector<uint8_t> WordBytes(const std::vector<uint32_t>& w)
{
    std::vector<uint8_t> bytes(w.size() * 4);
    std::memcpy(bytes.data(), w.data(), bytes.size());
    return bytes;
}

// The input of a tree and the parameter values to evaluate it at, for seeds and tests.
inline std::vector<uint8_t> Encode(const BlendTreeConstant& tree, const std::vector<float>& parameterValues)
{
    std::vector<uint32_t> w;
    AppendTree(w, tree);
    for (float v : parameterValues)
        w.push_back(FloatWord(v));
    return WordBytes(w);
}
} // namespace BlendTreeFuzz
