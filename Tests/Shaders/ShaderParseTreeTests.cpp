/*
 * Checks the data model of a parsed shader on values built by hand, without parsing any text:
 * states, texture stages, properties, channel bindings, programs and finally a whole tree. Results
 * are compared field by field or as the text that ShaderTreeDump prints. Given a default state to
 * compare with, the state dump prints only the fields that differ, so one string shows what was
 * set and that the rest stayed. States and bindings are values that copy independently, while the
 * tree's nodes are owned through unique_ptr from the root down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/ShaderTreeDump.h"

// The root state, every field in order; fog reads the four global fog properties.
TEST(ParsedState, DefaultsAreTheRootState)
{
    // Passing null instead of a default state below makes the dump print every field, so the
    // string fixes both the values and their order.
    const ShaderLang::ParsedState state;
    EXPECT_EQ(ShaderTreeDump::State(state, nullptr, ""),
              "name \"\"\n"
              "zTest 4\n"
              "zWrite 1\n"
              "alphaTestFunc 0\n"
              "alphaTestRef 0\n"
              "shininess 0\n"
              "cull 2\n"
              "offsetFactor 0\n"
              "offsetUnits 0\n"
              "lighting 0\n"
              "alphaToMask 0\n"
              "srcBlend 1\n"
              "dstBlend 0\n"
              "srcBlendAlpha 1\n"
              "dstBlendAlpha 0\n"
              "blendOp 0\n"
              "blendOpAlpha 0\n"
              "colorMask 15\n"
              "color (0, 0, 0, 1)\n"
              "matDiffuse (0, 0, 0, 1)\n"
              "matAmbient (0, 0, 0, 1)\n"
              "matSpecular (0, 0, 0, 1)\n"
              "matEmission (0, 0, 0, 1)\n"
              "separateSpecular 0\n"
              "stencilPass 0\n"
              "stencilFail 0\n"
              "stencilZFail 0\n"
              "stencilComp 8\n"
              "stencilPassFront 0\n"
              "stencilFailFront 0\n"
              "stencilZFailFront 0\n"
              "stencilCompFront 8\n"
              "stencilPassBack 0\n"
              "stencilFailBack 0\n"
              "stencilZFailBack 0\n"
              "stencilCompBack 8\n"
              "stencilReadMask 255\n"
              "stencilWriteMask 255\n"
              "stencilRef 0\n"
              "fogStart [kavra_FogStart]\n"
              "fogEnd [kavra_FogEnd]\n"
              "fogDensity [kavra_FogDensity]\n"
              "fogColor [kavra_FogColor]\n"
              "fogMode -1\n"
              "colorMaterial 0\n"
              "channels targets 0x00000000 sources 0x00000000\n"
              "tags { }\n"
              "lod 0\n");
    // The references are real property IDs with zero values; every other default is a literal.
    EXPECT_EQ(state.fogStart.property, PropertyID("kavra_FogStart"));
    // The reference and the value are separate: a field that names a property still carries a
    // literal, here zero.
    EXPECT_EQ(state.fogStart.value, 0.0f);
    EXPECT_EQ(state.fogColor.property, PropertyID("kavra_FogColor"));
    // The property is recorded once for the whole vector; its components stay plain literals.
    EXPECT_EQ(state.fogColor.w, ShaderLang::ValueRef::Literal(0));
    EXPECT_EQ(state.color.property, -1);
    EXPECT_EQ(state.zTest.property, -1);
    // -1 marks a target without a source. Zero could not do so, because 0 is the VERTEX source.
    for (int target = 0; target < kVertexTargetCount; ++target)
        EXPECT_EQ(state.channels.targets[target], -1);
}

// A scope's state is a copy of its parent's: name, values, bindings and tags all travel, and the
// copy is independent afterwards.
TEST(ParsedState, CopiesAreComplete)
{
    // The changed fields are of different kinds (string, scalar, vector, bindings, tags), so a
    // copy that leaves one kind behind shows in the dump.
    ShaderLang::ParsedState parent;
    parent.name = "BASE";
    parent.cull = ShaderLang::ValueRef::Property(PropertyID("_Cull"));
    parent.color = ShaderLang::VectorRef::Literal(1, 0.5f, 0.25f, 1);
    parent.channels.Bind(kVertexChannelNormal, kVertexTargetNormal, true, nullptr);
    parent.tags[3] = 4;
    parent.lod = 200;

    ShaderLang::ParsedState child = parent;
    const ShaderLang::ParsedState defaults;
    // Parent and child are compared first and the text is fixed next, because two dumps that both
    // lacked a field would still agree with each other.
    EXPECT_EQ(ShaderTreeDump::State(child, &defaults, ""), ShaderTreeDump::State(parent, &defaults, ""));
    // "1>3" reads source 1 to target 3. The masks follow from it: 1 << 3 = 0x8 for the targets and
    // 1 << 1 = 0x2 for the sources.
    EXPECT_EQ(ShaderTreeDump::State(child, &defaults, ""),
              "name \"BASE\"\n"
              "cull [_Cull]\n"
              "color (1, 0.5, 0.25, 1)\n"
              "channels 1>3 targets 0x00000008 sources 0x00000002\n"
              "tags { 3 = 4 }\n"
              "lod 200\n");
    // Changes one tag and clears the bindings in the child. If the copy shared storage with the
    // parent, the two checks below would see 9 and an unbound target.
    child.tags[3] = 9;
    child.channels.Reset();
    EXPECT_EQ(parent.tags.at(3), 4);
    EXPECT_EQ(parent.channels.targets[kVertexTargetNormal], kVertexChannelNormal);
}

TEST(ParsedTextureStage, DefaultsReadTheTexture)
{
    const ShaderLang::ParsedTextureStage stage;
    EXPECT_EQ(stage.textureProperty, -1);
    EXPECT_EQ(stage.matrixProperty, -1);
    EXPECT_EQ(stage.colorCombiner, 0x01010000u);
    EXPECT_EQ(stage.alphaCombiner, 0x01050004u);
    EXPECT_EQ(stage.constantColor, ShaderLang::VectorRef::Literal(0, 0, 0, 0));
    // The flag is needed beside the value: (0, 0, 0, 0) is also a colour that could be set on
    // purpose, so the value alone cannot tell.
    EXPECT_FALSE(stage.hasConstantColor);
}

TEST(ParsedProperty, InitSortsAttributesIntoFlags)
{
    struct Case
    {
        std::vector<std::string> attributes;
        uint32_t flags;
        std::vector<std::string> kept;
    };
    // HideInInspector is bit 1 and PerRendererData bit 2, so both together give 3. They are
    // matched as whole strings without regard to case, and a repeat sets the same bit again. Each
    // matched name leaves the list; the others keep their order, spelling and duplicates,
    // including near misses such as "HideInInspectorX".
    const Case cases[] = {
        {{}, 0, {}},
        {{"HideInInspector"}, 1, {}},
        {{"hideininspector", "PERRENDERERDATA"}, 3, {}},
        {{"PerRendererData", "perRendererData"}, 2, {}},
        {{"Toggle", "HideInInspector"}, 1, {"Toggle"}},
        {{"Header(Main)", "Header(Main)", "Space"}, 0, {"Header(Main)", "Header(Main)", "Space"}},
        {{"HideInInspectorX", "HideInInspecto", "Hide In Inspector"}, 0,
         {"HideInInspectorX", "HideInInspecto", "Hide In Inspector"}},
        {{"N", "perrendererdata", "M", "HIDEININSPECTOR"}, 3, {"N", "M"}},
    };
    for (const Case& c : cases)
    {
        ShaderLang::ParsedProperty p;
        // The property is filled with leftovers before Init, which has to overwrite them. A field
        // that Init left alone would show up in the checks below, for example as the attribute
        // "stale" in the kept list.
        p.flags = 0xFF;
        p.defaultValue[2] = 5;
        p.attributes = {"stale"};
        p.textureDefault.dimension = 2;
        p.Init("_Name", "Text", ShaderLang::kParsedPropertyColor, c.attributes);
        EXPECT_EQ(p.flags, c.flags) << testing::PrintToString(c.attributes);
        EXPECT_EQ(p.attributes, c.kept) << testing::PrintToString(c.attributes);
        EXPECT_EQ(p.name, "_Name");
        EXPECT_EQ(p.description, "Text");
        EXPECT_EQ(p.type, ShaderLang::kParsedPropertyColor);
        EXPECT_EQ(p.defaultValue[2], 0.0f);
        EXPECT_TRUE(p.textureDefault == ShaderLang::ParsedTextureDefault());
    }
    // The loop compared the texture default with a fresh one, which would pass for whatever values
    // a fresh one has. These checks fix the values themselves.
    const ShaderLang::ParsedTextureDefault fresh;
    EXPECT_EQ(fresh.dimension, 5);
    EXPECT_EQ(fresh.texGenMode, 0);
    EXPECT_TRUE(fresh.matrixName.empty());
    EXPECT_TRUE(fresh.defaultTextureName.empty());
}

// Each builder appends one declaration in order with its type's default; ranges are not clamped.
TEST(ParsedProperty, BuildersAppendDeclarations)
{
    ShaderLang::ParsedShader shader;
    const float color[4] = {1, 0.5f, 0, 1};
    const float vector[4] = {1, 2, 3, 4};
    ShaderLang::AddColorProperty(shader, "_Color", "Main Color", {"PerRendererData"}, color);
    ShaderLang::AddVectorProperty(shader, "_Dir", "Direction", {}, vector);
    // The builders sort attributes as Init does: "HideInInspector" turns into flags 1 and "Toggle"
    // stays in the list, as the dump line shows.
    ShaderLang::AddFloatProperty(shader, "_Shininess", "Shininess", {"Toggle", "HideInInspector"}, 0.7f);
    // The arguments after the attributes are the default, the minimum and the maximum. The default
    // 7 lies outside 2 to 5 on purpose and has to come out as 7.
    ShaderLang::AddRangeProperty(shader, "_Cutoff", "Alpha cutoff", {}, 7, 2, 5);
    ShaderLang::ParsedTextureDefault texture;
    texture.defaultTextureName = "white";
    texture.dimension = 2;
    ShaderLang::AddTextureProperty(shader, "_MainTex", "Base (RGB)", {}, texture);
    ShaderLang::ParsedTextureDefault cube;
    // An empty texture name is a value like any other and is dumped as a pair of quotes, so the
    // line keeps its shape.
    cube.defaultTextureName = "";
    cube.dimension = 4;
    cube.matrixName = "_Rotation";
    cube.texGenMode = 3;
    ShaderLang::AddTextureProperty(shader, "_Cube", "Reflection", {}, cube);

    std::string dump;
    for (const ShaderLang::ParsedProperty& p : shader.properties)
        dump += ShaderTreeDump::Property(p) + "\n";
    // The matrix and texgen parts appear for _Cube alone, because _MainTex left both at their
    // defaults. In the same way, flags are printed only where they are not 0.
    EXPECT_EQ(dump, "property _Color \"Main Color\" color (1, 0.5, 0, 1) flags 2\n"
                    "property _Dir \"Direction\" vector (1, 2, 3, 4)\n"
                    "property _Shininess \"Shininess\" float 0.7 [Toggle] flags 1\n"
                    "property _Cutoff \"Alpha cutoff\" range 7 in 2 5\n"
                    "property _MainTex \"Base (RGB)\" texture 2 \"white\"\n"
                    "property _Cube \"Reflection\" texture 4 \"\" matrix [_Rotation] texgen 3\n");
    // Values not used by a kind stay zero.
    EXPECT_EQ(shader.properties[2].defaultValue[1], 0.0f);
    // A range uses three of the four values, for 7, 2 and 5, so the last one has to be untouched.
    EXPECT_EQ(shader.properties[3].defaultValue[3], 0.0f);
    EXPECT_TRUE(shader.properties[0].textureDefault == ShaderLang::ParsedTextureDefault());

    // Copies carry every string and the attribute list.
    const ShaderLang::ParsedProperty copy = shader.properties[2];
    EXPECT_EQ(ShaderTreeDump::Property(copy), ShaderTreeDump::Property(shader.properties[2]));
}

TEST(ChannelBindings, ValidityRule)
{
    struct Case
    {
        int32_t source;
        int32_t target;
        bool valid;
    };
    // Sources 0, 1 and 2 each have one fixed target besides the numbered attributes: 1, 3 and 2.
    // Sources 3 to 5 go to the texture-coordinate targets, tried here at 4, 5 and 12. Targets 13
    // to 28 take even the unknown source -1. The target 13 - 65536 would look like 13 if it were
    // cut to 16 bits, so its refusal shows that the full value is checked.
    const Case cases[] = {
        {0, 1, true},    // VERTEX to the position input
        {1, 3, true},    // NORMAL to the normal input
        {2, 2, true},    // COLOR to the colour input
        {1, 2, false},   // NORMAL to the colour input
        {0, 3, false},
        {2, 1, false},
        {3, 4, true},    // texture coordinates take any of 3, 4, 5
        {4, 12, true},
        {5, 5, true},
        {5, 12, true},
        {5, 1, false},   // TANGENT never to the position
        {5, 13, true},   // any source to the numbered attributes
        {5, 28, true},
        {-1, 13, true},  // an unknown name too
        {-1, 28, true},
        {-1, 1, false},
        {-1, 5, false},
        {2, 4, false},
        {0, 12, false},
        {6, 5, false},   // not a source
        {3, 0, false},   // target 0 never
        {0, 0, false},
        {3, 29, false},  // past the last target
        {0, 13 - 65536, false},
        {3, 3, false},
    };
    for (const Case& c : cases)
    {
        // The error list is new for each case, so a count of 1 can only come from this pair.
        ShaderLang::ShaderErrors errors;
        EXPECT_EQ(ShaderLang::IsValidChannelBinding(c.source, c.target, &errors), c.valid)
            << c.source << " to " << c.target;
        if (c.valid)
            EXPECT_TRUE(errors.IsEmpty());
        else
        {
            ASSERT_EQ(errors.GetCount(), 1u);
            const ShaderLang::ShaderError& e = *errors.GetErrors().begin();
            EXPECT_EQ(e.message, "Invalid channel binding (" + std::to_string(c.source) + " to " +
                                     std::to_string(c.target) + ")");
            EXPECT_EQ(e.line, 0);
            EXPECT_FALSE(e.warning);
            EXPECT_FALSE(e.persistent);
            EXPECT_TRUE(errors.HasErrors());
        }
    }
}

TEST(ChannelBindings, BindValidatesWhenAskedAndKeepsSourceBits)
{
    ShaderLang::ShaderErrors errors;
    // The same bindings are used up to the Reset at the end, so each step builds on the state the
    // previous one left.
    ShaderLang::ChannelBindings b;
    b.Bind(kVertexChannelNormal, kVertexTargetColor, true, &errors); // refused, nothing changes
    EXPECT_EQ(b, ShaderLang::ChannelBindings());
    EXPECT_EQ(errors.GetCount(), 1u);

    b.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0, true, &errors);
    b.Bind(kVertexChannelTangent, kVertexTargetTexCoord0, true, &errors); // the second source wins
    EXPECT_EQ(b.targets[kVertexTargetTexCoord0], kVertexChannelTangent);
    EXPECT_EQ(b.targetMask, 1u << kVertexTargetTexCoord0);
    // The source mask only gains bits here: TexCoord0 keeps its bit although Tangent has replaced
    // it. The result is (1 << 3) | (1 << 5) = 0x28, so the mask can name a source that no target
    // uses any more.
    EXPECT_EQ(b.sourceMask, (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTangent));

    // An unknown source on an attribute target: the target stays -1 and bit 31 is set.
    b.Bind(-1, kVertexTargetAttrib0, true, &errors);
    EXPECT_EQ(b.targets[kVertexTargetAttrib0], -1);
    // The target counts as bound in the mask although its entry still reads -1. To learn whether a
    // target is bound, look at targetMask and not at the entry.
    EXPECT_NE(b.targetMask & (1u << kVertexTargetAttrib0), 0u);
    EXPECT_NE(b.sourceMask & 0x80000000u, 0u);
    // Still 1, from the refusal at the start: the unknown source is accepted without a report.
    EXPECT_EQ(errors.GetCount(), 1u);

    // Unvalidated (a sub-program's own lines): anything within the targets, nothing reported.
    ShaderLang::ChannelBindings program;
    // The same pair was refused at the top of this test. Without validation it goes through, even
    // though an error list is passed.
    program.Bind(kVertexChannelNormal, kVertexTargetColor, false, &errors);
    // The array bound still holds without validation. If 40 were not ignored, the write would land
    // outside the targets array.
    program.Bind(kVertexChannelVertex, 40, false, &errors); // past the array: ignored
    EXPECT_EQ(program.targets[kVertexTargetColor], kVertexChannelNormal);
    EXPECT_EQ(program.targetMask, 1u << kVertexTargetColor);
    EXPECT_EQ(errors.GetCount(), 1u);

    b.Reset();
    EXPECT_EQ(b, ShaderLang::ChannelBindings());
}

// A finished BINDCHANNELS block applied onto a pass's bindings: bound targets replace, others stay.
TEST(ChannelBindings, BindAllAppliesEveryBoundTarget)
{
    ShaderLang::ChannelBindings pass;
    // The pass starts with sources 0 and 3 on targets 1 and 5. The block then rebinds target 5 and
    // adds target 2, which covers replacing, adding and leaving alone.
    pass.Bind(kVertexChannelVertex, kVertexTargetVertex, true, nullptr);
    pass.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0, true, nullptr);
    ShaderLang::ChannelBindings block;
    block.Bind(kVertexChannelTexCoord1, kVertexTargetTexCoord0, true, nullptr);
    block.Bind(kVertexChannelColor, kVertexTargetColor, true, nullptr);
    pass.BindAll(block);
    // Target 5 now reads source 4 and target 1 is untouched. The target mask is bits 1, 2 and 5,
    // which is 0x26. The source mask is bits 0, 2, 3 and 4, which is 0x1D: bit 3 belongs to the
    // replaced source and stays.
    EXPECT_EQ(ShaderTreeDump::Channels(pass), "0>1 2>2 4>5 targets 0x00000026 sources 0x0000001D");
}

// The device form: one byte per target, the masks, and the direct-mapping flag recomputed.
TEST(ChannelBindings, CopyToDeviceBindings)
{
    ShaderLang::ChannelBindings b;
    b.Bind(kVertexChannelVertex, kVertexTargetVertex, true, nullptr);
    b.Bind(kVertexChannelNormal, kVertexTargetNormal, true, nullptr);
    VertexChannelBindings device;
    // Starts as false, so that the true expected below has to come from CopyTo.
    device.directMapping = false;
    b.CopyTo(device);
    EXPECT_TRUE(device.directMapping);
    EXPECT_EQ(device.targetMask, b.targetMask);
    EXPECT_EQ(device.sourceMask, b.sourceMask);
    EXPECT_EQ(device.sourceForTarget[kVertexTargetVertex], 0);
    EXPECT_EQ(device.sourceForTarget[kVertexTargetNormal], 1);
    // A target without a source is 255 in the device form, the byte that -1 turns into.
    for (int target : {0, 2, 4, 5, 13, 28})
        EXPECT_EQ(device.sourceForTarget[target], 255) << target;

    // Source 5 on the first texture-coordinate target is not a direct mapping. The device object
    // is reused and still holds true, so CopyTo has to work the flag out again and not just leave
    // it.
    b.Bind(kVertexChannelTangent, kVertexTargetTexCoord0, true, nullptr);
    b.CopyTo(device);
    EXPECT_FALSE(device.directMapping);
    EXPECT_EQ(device.sourceForTarget[kVertexTargetTexCoord0], 5);

    // An attribute target bound to an unknown source carries its 255 across.
    ShaderLang::ChannelBindings unknown;
    unknown.Bind(-1, kVertexTargetAttrib0, true, nullptr);
    unknown.CopyTo(device);
    // In the device form an unknown source looks the same as an unbound target. The difference
    // survives in the target mask alone.
    EXPECT_EQ(device.sourceForTarget[kVertexTargetAttrib0], 255);
    // The mask equals bit 31 exactly, although the same device object held the bits of b before:
    // CopyTo replaces the masks and does not merge them.
    EXPECT_EQ(device.sourceMask, 0x80000000u);
}

TEST(ParsedProgram, ParameterLinesAndKeywords)
{
    ShaderLang::ParsedProgram p;
    p.programText = "!!GLSL";
    p.AddVectorParam("_Color", ShaderLang::kParsedParamFloat, 0, 4);
    p.AddVectorParam("_Count", ShaderLang::kParsedParamInt, 1, 1);
    p.AddMatrixParam("_Object2World", 2, 4);
    // The next unit is the number of textures listed so far, so the first one gets unit and
    // sampler 0.
    p.AddTextureParamNextUnit("_MainTex", 2);
    // This one names its unit 3 and sampler 1 itself. The line after it then gets 2, the count of
    // entries, and not 4, the unit after the highest used.
    p.AddTextureParam("_Bump", 3, 1, 2);
    p.AddTextureParamNextUnit("_Cube", 4); // two listed already: unit and sampler 2
    p.AddBufferParam("_Buffer", 5);
    // After a CONSTBUFFER line, vector and matrix lines belong to the buffer.
    p.AddConstantBuffer("$Globals", 64);
    // The buffer added just before is now the current one, so this line and the next are stored in
    // it, while the _Color, _Count and _Object2World lines stay with the program.
    p.AddVectorParam("_InBuffer", ShaderLang::kParsedParamBool, 0, 2);
    p.AddMatrixParam("_InBufferMatrix", 1, 3);
    p.AddConstantBufferBinding("$Globals", 0);
    p.SetKeywords({7});
    // Keyword 40 goes to bit 40 - 32 = 8 of the second word, which the dump shows as 0x00000100.
    // Keyword 7 from the first call is gone, and 64 and -1 are dropped without touching another
    // bit.
    p.SetKeywords({3, 40, 64, -1}); // replaces; indices outside 0-63 are not keywords
    // Attribute 2 is target 13 + 2 = 15, so the dump reads "3>15" with target mask 1 << 15 =
    // 0x8000.
    p.channels.Bind(kVertexChannelTexCoord0, kVertexTargetAttrib0 + 2, false, nullptr);
    EXPECT_EQ(p.keywordMask[0], 1u << 3);
    EXPECT_EQ(p.keywordMask[1], 1u << 8);
    // Each kind of line has its own list, so the dump groups them by kind. The buffer's own lines
    // are indented below it, which shows where they were stored.
    EXPECT_EQ(ShaderTreeDump::Program(p, ""), "subprogram\n"
                                              "  text \"!!GLSL\"\n"
                                              "  keywords 0x00000008 0x00000100\n"
                                              "  channels 3>15 targets 0x00008000 sources 0x00000008\n"
                                              "  vector float 0 [_Color] 4\n"
                                              "  vector int 1 [_Count] 1\n"
                                              "  matrix 2 [_Object2World] 4\n"
                                              "  texture 0 [_MainTex] 2 sampler 0\n"
                                              "  texture 3 [_Bump] 2 sampler 1\n"
                                              "  texture 2 [_Cube] 4 sampler 2\n"
                                              "  buffer 5 [_Buffer]\n"
                                              "  constbuffer \"$Globals\" 64\n"
                                              "    vector bool 0 [_InBuffer] 2\n"
                                              "    matrix 1 [_InBufferMatrix] 3\n"
                                              "  bindcb \"$Globals\" 0\n");
}

// The root owns the whole tree: every node kind, programs in their slots, copied states. Run under
// AddressSanitizer this also shows that destroying the root frees everything.
TEST(ParsedShader, TreeOwnsItsNodesAndDumpsThem)
{
    std::unique_ptr<ShaderLang::ParsedShader> shader(new ShaderLang::ParsedShader());
    shader->name = "Test/Tree";
    shader->fallbackName = "Diffuse";
    shader->customEditorName = "Editor";
    shader->dependencies.emplace_back("BaseShader", "Base");
    ShaderLang::AddFloatProperty(*shader, "_F", "F", {}, 1);

    const ShaderLang::ParsedState root;
    std::unique_ptr<ShaderLang::ParsedSubShader> sub(new ShaderLang::ParsedSubShader());
    sub->lod = 100;
    sub->tags[1] = 2;
    std::unique_ptr<ShaderLang::ParsedPass> pass(new ShaderLang::ParsedPass());
    // The pass takes a copy of the root state and changes three fields, so the dump prints exactly
    // these three and root stays usable as it was.
    pass->state = root;
    pass->state.name = "BASE";
    pass->state.zWrite = ShaderLang::ValueRef::Literal(0);
    pass->state.fogColor = ShaderLang::VectorRef::Literal(1, 1, 1, 1);
    // The stage is a value and is copied into the pass. Its alpha combiner is not set, so the dump
    // shows the default 0x01050004 for it.
    ShaderLang::ParsedTextureStage stage;
    stage.textureProperty = PropertyID("_MainTex");
    stage.colorCombiner = 0x02010103u;
    stage.constantColor = ShaderLang::VectorRef::Property(PropertyID("_Tint"));
    stage.hasConstantColor = true;
    pass->textureStages.push_back(stage);
    // The program kinds have fixed slots, and index 2 is the one the dump calls "fp". The slots
    // left null print nothing.
    pass->programs[2].reset(new ShaderLang::ParsedProgramStage());
    pass->programs[2]->programs.emplace_back(new ShaderLang::ParsedProgram());
    pass->programs[2]->programs.back()->programText = "!!ARBfp1.0\nEND\n";
    // The move hands the pass to the sub-shader and leaves the local pointer null, so all changes
    // to the pass have to come before it.
    sub->passes.emplace_back(std::move(pass));
    std::unique_ptr<ShaderLang::ParsedUsePass> use(new ShaderLang::ParsedUsePass());
    use->passPath = "Other/Shader/BASE";
    // Passes, use-passes and grab-passes share one list, so the dump shows them in the order they
    // were added.
    sub->passes.emplace_back(std::move(use));
    std::unique_ptr<ShaderLang::ParsedGrabPass> grab(new ShaderLang::ParsedGrabPass());
    grab->name = "GRAB";
    grab->textureName = "_GrabTexture";
    grab->tags[5] = 6;
    sub->passes.emplace_back(std::move(grab));
    // Ownership moves up one more level: the sub-shader and all that it holds now belong to the
    // root.
    shader->subShaders.emplace_back(std::move(sub));
    // A sub-shader without LOD, tags or passes prints its heading alone, which is the last line of
    // the dump.
    shader->subShaders.emplace_back(new ShaderLang::ParsedSubShader());

    // Line breaks inside the program text are written as escapes, so the program stays on one line
    // of the dump.
    EXPECT_EQ(DumpParsedShader(*shader), "shader \"Test/Tree\"\n"
                                         "fallback \"Diffuse\"\n"
                                         "customeditor \"Editor\"\n"
                                         "dependency \"BaseShader\" = \"Base\"\n"
                                         "property _F \"F\" float 1\n"
                                         "subshader\n"
                                         "  lod 100\n"
                                         "  tags { 1 = 2 }\n"
                                         "  pass\n"
                                         "    name \"BASE\"\n"
                                         "    zWrite 0\n"
                                         "    fogColor (1, 1, 1, 1)\n"
                                         "    stage [_MainTex] combine 0x02010103 0x01050004 constant [_Tint]\n"
                                         "    program fp\n"
                                         "      subprogram\n"
                                         "        text \"!!ARBfp1.0\\nEND\\n\"\n"
                                         "  usepass \"Other/Shader/BASE\"\n"
                                         "  grabpass \"GRAB\" \"_GrabTexture\" tags { 5 = 6 }\n"
                                         "subshader\n");
    // Destroys the whole tree here, inside the test, from the root pointer alone.
    shader.reset();
}
