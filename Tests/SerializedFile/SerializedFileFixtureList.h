/*
 * Holds one row per fixture and turns a row into writer options. The generator and the tests both
 * loop over this table, so the files written and the files expected cannot drift apart.
 */
#pragma once
// The fixture files written at build time: the scene in every layout the reader accepts.
#include "SerializedFileTestScene.h"

namespace SerializedFileTest
{
struct FixtureSpec
{
    const char* name;
    uint32_t formatVersion;
    bool bigEndian;
    bool typeTrees;
    bool longPathIDs;
    // Mixed components exist for k = 0, 10 and so on: a count of 12 gives two of them, a count of
    // 4 only one.
    int objectCount;
};

constexpr FixtureSpec kFixtures[] = {
    {"scene-v9-little-trees.serialized", 9, false, true, false, 12},
    {"scene-v9-big-trees.serialized", 9, true, true, true, 12},
    {"scene-v9-little-plain.serialized", 9, false, false, false, 12},
    {"scene-v9-big-plain.serialized", 9, true, false, false, 12},
    {"scene-v8-big-trees.serialized", 8, true, true, false, 4},
    {"scene-v6-little-trees.serialized", 6, false, true, false, 4},
    {"scene-v4-big-trees.serialized", 4, true, true, false, 4},
    {"scene-v2-little-trees.serialized", 2, false, true, false, 4},
    {"scene-v0-little-trees.serialized", 0, false, true, false, 4},
};

// Sets only the options a row names; the others keep the writer's defaults.
inline SerializedFileWriterOptions FixtureOptions(const FixtureSpec& spec)
{
    SerializedFileWriterOptions options;
    options.formatVersion = spec.formatVersion;
    options.bigEndian = spec.bigEndian;
    options.typeTrees = spec.typeTrees;
    options.longPathIDs = spec.longPathIDs;
    return options;
}
} // namespace SerializedFileTest
