/*
 * Walks a parsed shader from its name down to the programs of its passes and appends one piece of
 * text after another. The small formatters for numbers, names and quoted text feed the value and
 * vector forms, and those feed the forms of states, stages, programs and properties. The helpers
 * keep nothing between calls: each returns its own string, and the caller joins them. State and
 * Program take their indentation as an argument, while the other helpers return text that the
 * caller indents. The optional tag name function is handed down from the top to each place that
 * prints tags.
 */
#pragma once
// A deterministic text form of a shader parse tree, for tests that compare a parsed text with an
// expected dump written by hand. Property IDs print as their names in brackets and numbers with
// %g, so a dump does not depend on the order names were registered in. A pass's state prints only
// the fields that differ from the root state, one per line, in field order.
//
//   shader "Name"
//   fallback "Other"
//   property _Color "Main Color" color (1, 1, 1, 1)
//   subshader
//     tags { 12 = 13 }
//     pass
//       cull 0
//       stage [_MainTex] combine 0x02010103 0x01050004
//       program vp
//         subprogram
//           text "!!GLSL..."
//     usepass "Other/PASS"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"

namespace ShaderTreeDump
{
// Turns a tag or tag-value ID into its text (GetShaderTagName); without one, tags print as numbers.
typedef std::string TagNameFunction(int32_t id);

// Six significant digits are kept, so 0.1f prints as "0.1", and two floats that differ only beyond
// that print alike. State compares the fields and not their texts, so such a field still gets its
// line.
inline std::string Number(float v)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", (double)v);
    return buffer;
}

// The width is fixed at eight digits: 10 prints as 0x0000000A.
inline std::string Hex(uint32_t v)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "0x%08X", v);
    return buffer;
}

// The ID goes straight into the index, so nothing is looked up by text here. Value, Vector and the
// matrix part of Stage test for -1, which means no property, before they call this.
inline std::string PropertyName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return "[" + std::string(name.GetName()) + "]";
}

// Bytes outside printable ASCII, quotes and backslashes as escapes, so a dump stays one line.
inline std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    // The bytes are read as unsigned: 0xE9 prints as \xE9. As a signed char it would be negative,
    // and %02X would print its sign-extended form, which does not fit the buffer below.
    for (unsigned char c : s)
    {
        // Escaping the backslash as well keeps two texts apart: a real line break prints as \n, a
        // backslash followed by the letter n as \\n.
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char)c;
        }
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F)
        {
            char buffer[8];
            snprintf(buffer, sizeof(buffer), "\\x%02X", c);
            out += buffer;
        }
        else
            out += (char)c;
    }
    return out + "\"";
}

// A plain number, a property, or both. With no property and value 2 this gives "2"; with property
// _Cull it gives "[_Cull]" for value 0 and "[_Cull] 2" for value 2, so a number left beside a
// property stays visible.
inline std::string Value(const ShaderLang::ValueRef& v)
{
    if (v.property == -1)
        return Number(v.value);
    if (v.value == 0.0f)
        return PropertyName(v.property);
    return PropertyName(v.property) + " " + Number(v.value);
}

// Each component goes through Value, so a vector can mix numbers and properties, as in "(1, [_X],
// 0, 1)". The vector's own property, when it has one, comes in front.
inline std::string Vector(const ShaderLang::VectorRef& v)
{
    const std::string components = "(" + Value(v.x) + ", " + Value(v.y) + ", " + Value(v.z) + ", " + Value(v.w) + ")";
    if (v.property == -1)
        return components;
    // A property whose four components are all still default prints as its name alone; one changed
    // component brings back the whole list.
    if (v.x == ShaderLang::ValueRef() && v.y == ShaderLang::ValueRef() && v.z == ShaderLang::ValueRef() &&
        v.w == ShaderLang::ValueRef())
        return PropertyName(v.property);
    return PropertyName(v.property) + " " + components;
}

// Names are quoted and numbers are bare, so the two forms cannot be mistaken for each other in a
// dump.
inline std::string Tag(int32_t id, TagNameFunction* tagName)
{
    if (tagName != nullptr)
        return Quoted(tagName(id));
    return std::to_string(id);
}

// Ordered by ID, or by name when names are given: IDs depend on what was registered before.
inline std::string Tags(const ShaderLang::ParsedTagMap& tags, TagNameFunction* tagName)
{
    std::vector<std::string> entries;
    for (const auto& entry : tags)
        entries.push_back(Tag(entry.first, tagName) + " = " + Tag(entry.second, tagName));
    // Whole "key = value" texts are sorted, and only when they hold names. Sorting numbers as text
    // would put 12 before 2, so without names the map's own order stands.
    if (tagName != nullptr)
        std::sort(entries.begin(), entries.end());
    // An empty map gives "tags { }".
    std::string out = "tags {";
    for (const std::string& e : entries)
        out += " " + e;
    return out + " }";
}

// Bound targets in target order as "source>target", then both masks.
inline std::string Channels(const ShaderLang::ChannelBindings& c)
{
    std::string out;
    // A target whose mask bit is clear is skipped whatever its entry holds. With bit 1 set and
    // targets[1] equal to 3, the text begins "3>1 ".
    for (int target = 0; target < kVertexTargetCount; ++target)
        if ((c.targetMask & (1u << target)) != 0)
            out += std::to_string(c.targets[target]) + ">" + std::to_string(target) + " ";
    // The source mask is printed as stored and not worked out from the pairs, so a dump also shows
    // whether the two agree.
    return out + "targets " + Hex(c.targetMask) + " sources " + Hex(c.sourceMask);
}

// The fields of state that differ from base (every field when base is null), one line each.
inline std::string State(const ShaderLang::ParsedState& s, const ShaderLang::ParsedState* base, const std::string& indent,
                         TagNameFunction* tagName = nullptr)
{
    std::string out;
    // The text is built before the call, even for a field that is then left out; only the
    // appending depends on the comparison.
    auto line = [&](const char* field, bool differs, const std::string& text) {
        if (base == nullptr || differs)
            out += indent + field + " " + text + "\n";
    };
// The macros print the member's own name as the label, so renaming a member changes the expected
// dumps. The null test comes first because base is dereferenced right after it.
#define KAVRA_DUMP_VALUE(field) line(#field, base != nullptr && s.field != base->field, Value(s.field))
#define KAVRA_DUMP_VECTOR(field) line(#field, base != nullptr && s.field != base->field, Vector(s.field))
#define KAVRA_DUMP_INT(field) line(#field, base != nullptr && s.field != base->field, std::to_string(s.field))
    // The order of these calls is the order of lines in a dump, so moving one breaks expected
    // texts that hold both fields. A field that is not listed here goes unnoticed by the tests
    // that compare dumps.
    line("name", base != nullptr && s.name != base->name, Quoted(s.name));
    KAVRA_DUMP_VALUE(zTest);
    KAVRA_DUMP_VALUE(zWrite);
    KAVRA_DUMP_VALUE(alphaTestFunc);
    KAVRA_DUMP_VALUE(alphaTestRef);
    KAVRA_DUMP_VALUE(shininess);
    KAVRA_DUMP_VALUE(cull);
    KAVRA_DUMP_VALUE(offsetFactor);
    KAVRA_DUMP_VALUE(offsetUnits);
    KAVRA_DUMP_INT(lighting);
    KAVRA_DUMP_VALUE(alphaToMask);
    KAVRA_DUMP_VALUE(srcBlend);
    KAVRA_DUMP_VALUE(dstBlend);
    KAVRA_DUMP_VALUE(srcBlendAlpha);
    KAVRA_DUMP_VALUE(dstBlendAlpha);
    KAVRA_DUMP_VALUE(blendOp);
    KAVRA_DUMP_VALUE(blendOpAlpha);
    KAVRA_DUMP_VALUE(colorMask);
    KAVRA_DUMP_VECTOR(color);
    KAVRA_DUMP_VECTOR(matDiffuse);
    KAVRA_DUMP_VECTOR(matAmbient);
    KAVRA_DUMP_VECTOR(matSpecular);
    KAVRA_DUMP_VECTOR(matEmission);
    KAVRA_DUMP_INT(separateSpecular);
    KAVRA_DUMP_VALUE(stencilPass);
    KAVRA_DUMP_VALUE(stencilFail);
    KAVRA_DUMP_VALUE(stencilZFail);
    KAVRA_DUMP_VALUE(stencilComp);
    KAVRA_DUMP_VALUE(stencilPassFront);
    KAVRA_DUMP_VALUE(stencilFailFront);
    KAVRA_DUMP_VALUE(stencilZFailFront);
    KAVRA_DUMP_VALUE(stencilCompFront);
    KAVRA_DUMP_VALUE(stencilPassBack);
    KAVRA_DUMP_VALUE(stencilFailBack);
    KAVRA_DUMP_VALUE(stencilZFailBack);
    KAVRA_DUMP_VALUE(stencilCompBack);
    KAVRA_DUMP_VALUE(stencilReadMask);
    KAVRA_DUMP_VALUE(stencilWriteMask);
    KAVRA_DUMP_VALUE(stencilRef);
    KAVRA_DUMP_VALUE(fogStart);
    KAVRA_DUMP_VALUE(fogEnd);
    KAVRA_DUMP_VALUE(fogDensity);
    KAVRA_DUMP_VECTOR(fogColor);
    KAVRA_DUMP_INT(fogMode);
    KAVRA_DUMP_INT(colorMaterial);
    line("channels", base != nullptr && s.channels != base->channels, Channels(s.channels));
    // Tags begins with "tags ", five characters that are cut off because line writes the field
    // name itself; a change to that prefix needs a change here. The comparison is on the maps'
    // IDs, not on the names.
    line("tags", base != nullptr && s.tags != base->tags, Tags(s.tags, tagName).substr(5));
    KAVRA_DUMP_INT(lod);
#undef KAVRA_DUMP_VALUE
#undef KAVRA_DUMP_VECTOR
#undef KAVRA_DUMP_INT
    return out;
}

inline std::string Stage(const ShaderLang::ParsedTextureStage& t)
{
    std::string out = "stage " + PropertyName(t.textureProperty) + " combine " + Hex(t.colorCombiner) + " " +
                      Hex(t.alphaCombiner);
    if (t.matrixProperty != -1)
        out += " matrix " + PropertyName(t.matrixProperty);
    // A color that is stored without its flag is shown too. Flag set and all zeros gives "constant
    // (0, 0, 0, 0)", flag clear and a red of 1 gives "constant(unset) (1, 0, 0, 0)", and flag
    // clear with zeros gives nothing.
    if (t.hasConstantColor || t.constantColor != ShaderLang::VectorRef::Literal(0, 0, 0, 0))
        out += std::string(" constant") + (t.hasConstantColor ? " " : "(unset) ") + Vector(t.constantColor);
    return out;
}

inline std::string Program(const ShaderLang::ParsedProgram& p, const std::string& indent)
{
    std::string out = indent + "subprogram\n";
    const std::string in = indent + "  ";
    if (!p.programText.empty())
        out += in + "text " + Quoted(p.programText) + "\n";
    // Both words print as soon as one is set, so their positions tell which is which.
    if (p.keywordMask[0] != 0 || p.keywordMask[1] != 0)
        out += in + "keywords " + Hex(p.keywordMask[0]) + " " + Hex(p.keywordMask[1]) + "\n";
    if (p.channels.targetMask != 0 || p.channels.sourceMask != 0)
        out += in + "channels " + Channels(p.channels) + "\n";
    static const char* const kTypes[] = {"float", "int", "bool"};
    // A type outside 0 to 2 prints as its number instead of reading past the table.
    auto type = [](int32_t t) { return t >= 0 && t <= 2 ? std::string(kTypes[t]) : std::to_string(t); };
    // The indentation is a parameter because the same lists appear directly under a program and,
    // two spaces deeper, inside a constant buffer. Entries keep their parsed order, so a dump also
    // checks that order.
    auto vectors = [&](const std::vector<ShaderLang::ParsedVectorParam>& list, const std::string& at) {
        for (const ShaderLang::ParsedVectorParam& v : list)
            out += at + "vector " + type(v.valueType) + " " + std::to_string(v.index) + " [" + v.name + "] " +
                   std::to_string(v.componentCount) + "\n";
    };
    auto matrices = [&](const std::vector<ShaderLang::ParsedMatrixParam>& list, const std::string& at) {
        for (const ShaderLang::ParsedMatrixParam& m : list)
            out += at + "matrix " + std::to_string(m.index) + " [" + m.name + "] " + std::to_string(m.rowCount) + "\n";
    };
    vectors(p.vectorParams, in);
    matrices(p.matrixParams, in);
    for (const ShaderLang::ParsedTextureParam& t : p.textureParams)
        out += in + "texture " + std::to_string(t.unit) + " [" + t.name + "] " + std::to_string(t.dimension) +
               " sampler " + std::to_string(t.sampler) + "\n";
    for (const ShaderLang::ParsedBufferParam& b : p.bufferParams)
        out += in + "buffer " + std::to_string(b.index) + " [" + b.name + "]\n";
    for (const ShaderLang::ParsedConstantBuffer& c : p.constantBuffers)
    {
        out += in + "constbuffer " + Quoted(c.name) + " " + std::to_string(c.size) + "\n";
        vectors(c.vectorParams, in + "  ");
        matrices(c.matrixParams, in + "  ");
    }
    // Bindings are a list of their own, apart from the buffers' layouts above: a binding gives a
    // name and an index, a layout a name and a size.
    for (const ShaderLang::ParsedBufferParam& b : p.constantBufferBindings)
        out += in + "bindcb " + Quoted(b.name) + " " + std::to_string(b.index) + "\n";
    return out;
}

inline std::string Property(const ShaderLang::ParsedProperty& p)
{
    static const char* const kKinds[] = {"color", "vector", "float", "range", "texture"};
    // The type is used as an index, so the order of kKinds must follow the numbers of the property
    // types.
    std::string out = "property " + p.name + " " + Quoted(p.description) + " " +
                      (p.type >= 0 && p.type <= 4 ? std::string(kKinds[p.type]) : std::to_string(p.type));
    const float* v = p.defaultValue;
    switch (p.type)
    {
        case ShaderLang::kParsedPropertyFloat: out += " " + Number(v[0]); break;
        case ShaderLang::kParsedPropertyRange:
            // The default comes first and then the two limits: 0.5, 0 and 1 print as "0.5 in 0 1".
            out += " " + Number(v[0]) + " in " + Number(v[1]) + " " + Number(v[2]);
            break;
        case ShaderLang::kParsedPropertyTexture:
        {
            const ShaderLang::ParsedTextureDefault& t = p.textureDefault;
            out += " " + std::to_string(t.dimension) + " " + Quoted(t.defaultTextureName);
            if (!t.matrixName.empty())
                out += " matrix [" + t.matrixName + "]";
            if (t.texGenMode != 0)
                out += " texgen " + std::to_string(t.texGenMode);
            break;
        }
        // Colors and vectors come here, as does an unknown type, with all four numbers shown.
        default:
            out += " (" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ", " + Number(v[3]) + ")";
            break;
    }
    for (const std::string& a : p.attributes)
        out += " [" + a + "]";
    if (p.flags != 0)
        out += " flags " + std::to_string(p.flags);
    return out;
}
} // namespace ShaderTreeDump

// The whole tree, one item per line.
inline std::string DumpParsedShader(const ShaderLang::ParsedShader& shader,
                                    ShaderTreeDump::TagNameFunction* tagName = nullptr)
{
    using namespace ShaderTreeDump;
    // Indexed by program slot. If the slot count grows, a name must be added here, or the new
    // entry is a null pointer that the string building below cannot take.
    static const char* const kProgramTypes[ShaderLang::kParsedProgramSlotCount] = {"0", "vp", "fp", "gp", "hp", "dp"};
    // The base that each pass is compared with. A pass that sets a field to its default value
    // therefore dumps the same as one that never mentions it.
    const ShaderLang::ParsedState defaults;
    std::string out = "shader " + Quoted(shader.name) + "\n";
    if (!shader.fallbackName.empty())
        out += "fallback " + Quoted(shader.fallbackName) + "\n";
    if (shader.fallbackOff)
        out += "fallback off\n";
    if (!shader.customEditorName.empty())
        out += "customeditor " + Quoted(shader.customEditorName) + "\n";
    for (const auto& d : shader.dependencies)
        out += "dependency " + Quoted(d.first) + " = " + Quoted(d.second) + "\n";
    for (const ShaderLang::ParsedProperty& p : shader.properties)
        out += Property(p) + "\n";
    for (const auto& sub : shader.subShaders)
    {
        out += "subshader\n";
        if (sub->lod != 0)
            out += "  lod " + std::to_string(sub->lod) + "\n";
        if (!sub->tags.empty())
            out += "  " + Tags(sub->tags, tagName) + "\n";
        for (const auto& node : sub->passes)
        {
            // The kind decides which type the node is cast to, with no check at run time, so it
            // must match the object that was really made.
            switch (node->kind)
            {
                case ShaderLang::kParsedPassNormal:
                {
                    const ShaderLang::ParsedPass& pass = static_cast<const ShaderLang::ParsedPass&>(*node);
                    out += "  pass\n";
                    out += State(pass.state, &defaults, "    ", tagName);
                    for (const ShaderLang::ParsedTextureStage& t : pass.textureStages)
                        out += "    " + Stage(t) + "\n";
                    // Programs come out in slot order, not in the order of the shader text. An
                    // empty slot prints nothing, while a slot that is present but holds no
                    // programs still prints its "program" line.
                    for (int slot = 0; slot < ShaderLang::kParsedProgramSlotCount; ++slot)
                    {
                        if (!pass.programs[slot])
                            continue;
                        out += std::string("    program ") + kProgramTypes[slot] + "\n";
                        for (const auto& program : pass.programs[slot]->programs)
                            out += Program(*program, "      ");
                    }
                    break;
                }
                case ShaderLang::kParsedPassUse:
                    out += "  usepass " + Quoted(static_cast<const ShaderLang::ParsedUsePass&>(*node).passPath) + "\n";
                    break;
                case ShaderLang::kParsedPassGrab:
                {
                    const ShaderLang::ParsedGrabPass& grab = static_cast<const ShaderLang::ParsedGrabPass&>(*node);
                    // Both texts print even when empty, as "", so the second is never taken for
                    // the first.
                    out += "  grabpass " + Quoted(grab.name) + " " + Quoted(grab.textureName);
                    if (!grab.tags.empty())
                        out += " " + Tags(grab.tags, tagName);
                    out += "\n";
                    break;
                }
                // An unknown kind still leaves a line, so the number of passes in the dump stays
                // right.
                default: out += "  pass kind " + std::to_string(node->kind) + "\n"; break;
            }
        }
    }
    // The text ends with a line break, which an expected dump must have too.
    return out;
}
