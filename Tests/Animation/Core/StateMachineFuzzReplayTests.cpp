// The state machine fuzz body on every compiler: a machine built by the engine's constructors and
// encoded passes and runs, and cut, damaged and random copies are read, refused or run safely.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Animation/Core/Fuzz/StateMachineFuzzBody.h"
#include "Support/LogCapture.h"

namespace
{
// Builds a two-state machine by hand, encodes it with its parameters and sixteen updates, and
// frees every engine object before returning. The returned bytes are a vector of their own, so
// they outlive the heap declared below.
std::vector<uint8_t> StateMachineReplaySeed()
{
    AnimationHeapAllocator heap(kMemAnimation);
    const uint32_t types[] = {kFloatType, kTriggerType, kIntType};
    ValueArrayConstant* parameters = CreateValueArrayConstant(types, 3, heap);
    // These ids tie the machine together: the blend node reads 10, the trigger condition 20 and
    // the greater-than condition 30. An id changed here must be changed there too.
    parameters->m_ValueArray[0].m_ID = 10;
    parameters->m_ValueArray[1].m_ID = 20;
    parameters->m_ValueArray[2].m_ID = 30;
    const uint32_t children[] = {1, 2};
    const float thresholds[] = {0.0f, 1.0f};
    // The children 1 and 2 are positions in this array, so the blend node must stay first and the
    // leaves after it.
    BlendTreeNodeConstant* nodes[] = {CreateBlend1dNode(10, 2, children, thresholds, heap),
                                      CreateBlendTreeLeafNode(0, 1, false, 0, heap), CreateBlendTreeLeafNode(1, 1, false, 0, heap)};
    BlendTreeConstant* walk = CreateBlendTree(nodes, 3, heap);
    BlendTreeConstant* idle = CreateSingleClipBlendTree(2, heap);
    ConditionConstant* exit = CreateConditionConstant(kConditionExitTime, 0, 0, 0.5f, heap);
    ConditionConstant* jump = CreateConditionConstant(kConditionIf, 20, 0, 0, heap);
    ConditionConstant* many = CreateConditionConstant(kConditionGreater, 30, 2.0f, 0, heap);
    TransitionConstant* toIdle = CreateTransitionConstant(&exit, 1, 1, 0.2f, 0.0f, false, 0, 0, heap);
    TransitionConstant* back = CreateTransitionConstant(&jump, 1, 0, 0.1f, 0.3f, true, 0, 0, heap);
    TransitionConstant* any = CreateTransitionConstant(&many, 1, 1, 0.0f, 0.0f, false, 0, 0, heap);
    StateConstant* states[] = {CreateStateConstant(&toIdle, 1, 1.0f, false, false, 0, &walk, 1, 5, 6, 0, true, heap),
                               CreateStateConstant(&back, 1, -0.5f, true, true, 0.1f, &idle, 1, 7, 8, 0, true, heap)};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, &any, 1, 1, heap);
    std::vector<uint32_t> updates;
    // Each update adds four words, 64 in all. The second word runs 0, 0, 2, 2 and so on, except in
    // update 9, which puts a wider value there.
    for (int u = 0; u < 16; ++u)
        updates.insert(updates.end(), {BlendTreeFuzz::FloatWord(0.1f), u == 9 ? (5u << 8 | 0x5Au) : uint32_t(u & 2),
                                       BlendTreeFuzz::FloatWord(u * 0.1f), uint32_t(u % 4)});
    std::vector<uint8_t> bytes = StateMachineFuzz::Encode(*parameters, *machine, updates);
    // Every level has its own destroy call, and holders go before what they were built from:
    // machine, states, transitions, conditions, trees, parameters.
    DestroyStateMachineConstant(machine, heap);
    for (StateConstant* s : states)
        DestroyStateConstant(s, heap);
    for (TransitionConstant* t : {toIdle, back, any})
        DestroyTransitionConstant(t, heap);
    for (ConditionConstant* c : {exit, jump, many})
        DestroyConditionConstant(c, heap);
    DestroyBlendTree(walk, heap);
    DestroyBlendTree(idle, heap);
    DestroyValueArrayConstant(parameters, heap);
    return bytes;
}

TEST(StateMachineFuzzReplay, AnEncodedMachinePassesAndRuns)
{
    const std::vector<uint8_t> seed = StateMachineReplaySeed();
    StateMachineFuzz::Outcome outcome;
    LogCapture log(LogCapture::kQuietConsole);
    StateMachineFuzz::RunInput(seed.data(), seed.size(), &outcome);
    EXPECT_TRUE(outcome.read);
    // The first log text is read only when there is one, since indexing an empty list would be
    // invalid.
    EXPECT_TRUE(outcome.valid) << (log.Count() != 0 ? log.Texts()[0] : "");
    // Must equal the number of updates the seed encodes, so the two change together.
    EXPECT_EQ(outcome.updates, 16);
}

TEST(StateMachineFuzzReplay, CutDamagedAndRandomInputsAreHandled)
{
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> seed = StateMachineReplaySeed();
    // The fixed seed and the standard's exact definition of mt19937 make the inputs repeatable
    // from run to run.
    std::mt19937 rng(71);
    int refused = 0;
    // Starts with a length of zero and always stays short of the whole seed. Nothing is expected
    // of the result; the call has to return.
    for (size_t cut = 0; cut < seed.size(); cut += 5)
        StateMachineFuzz::RunInput(seed.data(), cut);
    for (int i = 0; i < 3000; ++i)
    {
        std::vector<uint8_t> damaged = seed;
        const int flips = 1 + static_cast<int>(rng() % 3);
        // Two flips may hit the same bit and cancel, so a damaged copy can equal the seed. No
        // single input is therefore expected to be refused.
        for (int f = 0; f < flips; ++f)
            damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        StateMachineFuzz::Outcome outcome;
        StateMachineFuzz::RunInput(damaged.data(), damaged.size(), &outcome);
        // Counts inputs that were read in full but then found invalid, which shows that the damage
        // reaches validation and does not merely stop the reader.
        refused += outcome.read && !outcome.valid;
    }
    for (int i = 0; i < 300; ++i)
    {
        // The length runs from 0 to 399, so an empty input, whose data pointer may be null, can
        // occur.
        std::vector<uint8_t> bytes(rng() % 400);
        // About one byte in four is arbitrary and the rest are 0, 1 or 2, which keeps many counts
        // and indices small.
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 3);
        StateMachineFuzz::RunInput(bytes.data(), bytes.size());
    }
    EXPECT_GT(refused, 0);
}
}
