#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"

TEST(FastPropertyName, SameTextSameIDAndTheRegistryWalksEveryName)
{
    const int32_t before = GetFastPropertyNameCount();
    FastPropertyName color("_Color");
    FastPropertyName mainTex("_MainTex");
    FastPropertyName colorAgain("_Color");
    FastPropertyName empty("");
    EXPECT_EQ(color, colorAgain);
    EXPECT_NE(color, mainTex);
    EXPECT_TRUE(empty.IsValid());
    EXPECT_NE(color, empty);
    EXPECT_STREQ("_MainTex", mainTex.GetName());
    EXPECT_EQ(before + 3, GetFastPropertyNameCount());

    FastPropertyName none;
    none.Init(nullptr);
    EXPECT_FALSE(none.IsValid());
    EXPECT_STREQ("", none.GetName());

    std::vector<std::pair<std::string, int32_t>> walked;
    ForEachFastPropertyName(
        [](const char* name, int32_t index, void* user) {
            static_cast<std::vector<std::pair<std::string, int32_t>>*>(user)->push_back({name, index});
        },
        &walked);
    ASSERT_EQ((size_t)GetFastPropertyNameCount(), walked.size());
    for (size_t i = 0; i < walked.size(); ++i)
        EXPECT_EQ((int32_t)i, walked[i].second);
    EXPECT_EQ("_Color", walked[(size_t)color.index].first);
}

TEST(FastPropertyName, ThreadsRegisteringTheSameNamesAgree)
{
    enum { kThreads = 4, kNames = 200 };
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &ids]() {
            // Each thread goes through the names in its own order.
            for (int i = 0; i < kNames; ++i)
            {
                const int n = (i * 7 + t * 13) % kNames;
                ids[t][n] = FastPropertyName(("_Threaded" + std::to_string(n)).c_str()).index;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kNames; ++i)
    {
        const int32_t expected = FastPropertyName(("_Threaded" + std::to_string(i)).c_str()).index;
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(expected, ids[t][i]) << i;
    }
}
