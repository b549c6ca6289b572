#include <gtest/gtest.h>

#include <random>

#include "Fuzz/DirectReaderFuzzBody.h"
#include "Runtime/Serialization/DirectWriter.h"

using namespace SerializationTest;

// The fuzz body over a few hundred random inputs: pure noise, and real streams with bytes flipped.
TEST(DirectReaderRandomInput, NoiseAndMutatedStreamsFailCleanly)
{
    std::mt19937 random(20261217);
    Fixture source = MakeFixture();
    dynamic_array<uint8_t> valid = WriteObject<DirectWriter>(source, 0);
    LogCapture log(LogCapture::kQuietConsole); // the corruption messages are expected; keep them out of the test output
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> input;
        if (round % 2 == 0)
        {
            input.resize(random() % 600);
            for (uint8_t& b : input)
                b = (uint8_t)random();
        }
        else
        {
            input.assign(valid.begin(), valid.end());
            input.insert(input.begin(), (uint8_t)0); // start byte
            const int flips = 1 + random() % 6;
            for (int i = 0; i < flips; ++i)
                input[random() % input.size()] = (uint8_t)random();
            if (round % 5 == 1)
                input.resize(random() % input.size());
        }
        FuzzDirectReaderInput(input.data(), input.size());
    }
    SUCCEED();
}
