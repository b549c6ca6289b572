#pragma once
// The legacy emitter base's stored fields as every emitter's type tree lists them, and the check of a
// tree's children against such a list; shared by the emitter tests and the shape emitters' tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialization/TypeTree.h"

namespace LegacyEmitterStoredForm
{
struct Field
{
    const char* name;
    const char* type;
    uint32_t flags;
};

// The base's fields as every emitter stores them (0x4000: the field an alignment follows).
inline const std::vector<Field>& BaseFields()
{
    static const std::vector<Field> fields = {{"m_GameObject", "PPtr<GameObject>", 0x10041},
                                              {"m_Enabled", "bool", 0x1},
                                              {"m_Emit", "bool", 0x800 | 0x4000},
                                              {"minSize", "float", 0x800},
                                              {"maxSize", "float", 0x800},
                                              {"minEnergy", "float", 0x800},
                                              {"maxEnergy", "float", 0x800},
                                              {"minEmission", "float", 0x800},
                                              {"maxEmission", "float", 0x800},
                                              {"worldVelocity", "Vector3f", 0x800 | 0x200000},
                                              {"localVelocity", "Vector3f", 0x800 | 0x200000},
                                              {"rndVelocity", "Vector3f", 0x800 | 0x200000},
                                              {"emitterVelocityScale", "float", 0},
                                              {"tangentVelocity", "Vector3f", 0x200000},
                                              {"angularVelocity", "float", 0x800},
                                              {"rndAngularVelocity", "float", 0x800},
                                              {"rndRotation", "bool", 0x800},
                                              {"Simulate in Worldspace?", "bool", 0}};
    return fields;
}

inline void ExpectFields(const TypeTree& tree, const std::vector<Field>& expected)
{
    ASSERT_EQ(expected.size(), tree.m_Children.size());
    auto child = tree.m_Children.begin();
    for (const Field& f : expected)
    {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.name, std::string(child->m_Name.c_str()));
        EXPECT_EQ(f.type, std::string(child->m_Type.c_str()));
        EXPECT_EQ(f.flags, child->m_MetaFlag & ~0x8000u);
        ++child;
    }
}
} // namespace LegacyEmitterStoredForm
