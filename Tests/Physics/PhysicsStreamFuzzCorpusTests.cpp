// The cooking-stream fuzz target's seeds (operation sequences written at build time by
// MakePhysicsStreamSeeds) replayed through the target's body, then cut and damaged: the stream
// agrees with a plain byte array throughout, no read passes the bytes written, and growth follows
// the page-or-twice rule.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Physics/Fuzz/PhysicsStreamFuzzBody.h"
#include "Support/FuzzCorpus.h"

TEST(PhysicsStreamFuzzCorpus, SeedsAgreeWithAPlainByteArray)
{
    struct Expected
    {
        int stores, reads, refusedReads, grows;
    };
    const std::map<std::string, Expected> expected = {
        // The byte that fills the capacity exactly grows the stream by a page.
        {"caller-buffer", {1, 5, 2, 1}}, {"exact-fit", {3, 2, 1, 1}}, {"growth", {4, 2, 0, 2}},
        {"past-the-end", {2, 7, 3, 0}},  {"typed-values", {5, 7, 2, 1}},
    };
    const CorpusReplay replay = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const PhysicsStreamFuzz::Outcome outcome = PhysicsStreamFuzz::RunInput(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.ok) << outcome.failure;
        const auto it = expected.find(name);
        ASSERT_NE(expected.end(), it);
        EXPECT_EQ(it->second.stores, outcome.stores);
        EXPECT_EQ(it->second.reads, outcome.reads);
        EXPECT_EQ(it->second.refusedReads, outcome.refusedReads);
        EXPECT_EQ(it->second.grows, outcome.grows);
    };
    EXPECT_EQ(expected.size(), ReplayCorpus(KAVRA_PHYSICS_STREAM_SEED_CORPUS, replay));
}

TEST(PhysicsStreamFuzzCorpus, CutAndDamagedSeedsStillAgree)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        ForEachCut(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) {
            const PhysicsStreamFuzz::Outcome outcome = PhysicsStreamFuzz::RunInput(data, size);
            EXPECT_TRUE(outcome.ok) << size << ": " << outcome.failure;
        });
        ForEachFlippedByte(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) {
            const PhysicsStreamFuzz::Outcome outcome = PhysicsStreamFuzz::RunInput(data, size);
            EXPECT_TRUE(outcome.ok) << outcome.failure;
        });
    };
    ReplayCorpus(KAVRA_PHYSICS_STREAM_SEED_CORPUS, replay);
}
