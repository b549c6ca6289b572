/*
 * Turns shader text into a runtime shader in two stages: ParseShader gets the tree, then
 * ConvertParsedShader builds the default properties and the sub-shaders from it. ConvertSubShader
 * walks the pass entries in tree order and resolves each UsePass through the finder. A UsePass
 * that yields nothing costs the whole sub-shader, not the shader. Sub-shaders are counted only
 * after the fallback is resolved, and a count of zero makes ParseShader return null. Messages
 * collect in the one ShaderErrors list passed down.
 */
#include "Runtime/Shaders/ShaderLang/ShaderConversion.h"

#include <string>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderFinder.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

namespace ShaderLang
{
namespace
{
void AddTextureDeclaration(PropertySheet& sheet, int32_t id, const ParsedTextureDefault& textureDefault)
{
    // Asked before GetOrCreateTextureEntry, since afterwards an entry exists either way and a
    // repeated declaration could not be told from a first one.
    const bool declaredBefore = sheet.FindTextureEntry(id) != nullptr;
    PropertySheet::TextureEntry& entry = sheet.GetOrCreateTextureEntry(id);
    if (declaredBefore)
    {
        // The later declaration replaces the earlier one; nothing else owns the earlier slot.
        entry.texEnv->Unregister();
        KAVRA_DELETE(entry.texEnv, kMemShader);
        // The entry is a reference into the sheet, so this assignment puts the fresh slot in place
        // and no setting of the earlier declaration carries over.
        entry.texEnv = KAVRA_NEW(TexEnv, kMemShader)();
    }
    entry.texEnv->InitFromDefault(textureDefault);
    entry.texEnv->SetOwnerSheet(&sheet);
    sheet.EnsureTextureVectorsFrom(id, entry, nullptr);
}

// Goes through the declarations in order, keyed by name index. The new sheet is handed to the
// caller, which passes it on to the runtime shader.
PropertySheet* CreateDefaultProperties(const ParsedShader& tree)
{
    PropertySheet* sheet = PropertySheet::Create();
    for (const ParsedProperty& property : tree.properties)
    {
        const int32_t id = FastPropertyName(property.name.c_str()).index;
        const float* v = property.defaultValue;
        switch (property.type)
        {
        case kParsedPropertyColor:
            // The name is declared a color before its value is set, a step the vector case does
            // not take although both pass four floats.
            sheet->AddColorProperty(id);
            sheet->SetColorProp(id, ColorRGBAf(v[0], v[1], v[2], v[3]));
            break;
        case kParsedPropertyVector: sheet->SetVectorProp(id, v[0], v[1], v[2], v[3]); break;
        case kParsedPropertyFloat:
        // A range is stored as a plain float: v[0] is the value, and nothing else of the
        // declaration reaches the sheet.
        case kParsedPropertyRange: sheet->SetFloatProp(id, v[0]); break;
        case kParsedPropertyTexture: AddTextureDeclaration(*sheet, id, property.textureDefault); break;
        default: break;
        }
    }
    return sheet;
}

// Borrows the named passes of another shader's first sub-shader; the number added.
int32_t AddUsePass(const ParsedUsePass& parsed, SubShader& target, ShaderFinder* finder, ShaderErrors& errors)
{
    const std::string& path = parsed.passPath;
    // The last slash separates the parts because shader names contain slashes themselves:
    // "A/B/NAME" gives shader "A/B" and pass "NAME". A slash at position 0 would leave no shader
    // name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddError("UsePass: unable to separate shader/passname part in '" + path + "'", -1, false);
        return 0;
    }
    // The shader name is kept whole, however long it is.
    const std::string shaderName = path.substr(0, slash);
    const std::string passName = path.substr(slash + 1);
    const RuntimeShader* source = finder != nullptr ? finder->FindShader(shaderName) : nullptr;
    // An unknown source adds no message here; the zero alone makes ConvertSubShader give up the
    // sub-shader.
    if (source == nullptr || source->GetSubShaderCount() == 0)
        return 0;
    return SubShader::AddPassUsePass(source->GetSubShader(0), passName, target);
}
} // namespace

SubShader* ConvertSubShader(const ParsedSubShader& parsed, ShaderFinder* finder, ShaderErrors& errors)
{
    SubShader* subShader = KAVRA_NEW(SubShader, kMemShader)();
    // Only a starting size: one UsePass entry can bring in several passes.
    subShader->ReservePasses(parsed.passes.size());
    for (const auto& entry : parsed.passes)
    {
        switch (entry->kind)
        {
        case kParsedPassNormal:
            // The pass conversion also receives the sub-shader's referenced-property set, so one
            // set serves all its normal passes.
            subShader->AppendPass(ConvertPass(static_cast<const ParsedPass&>(*entry), errors,
                                              &subShader->GetReferencedProperties()));
            break;
        case kParsedPassGrab: subShader->AppendPass(ConvertGrabPass(static_cast<const ParsedGrabPass&>(*entry))); break;
        case kParsedPassUse:
        {
            const int32_t added = AddUsePass(static_cast<const ParsedUsePass&>(*entry), *subShader, finder, errors);
            // Earlier entries do not save the sub-shader: two normal passes followed by a UsePass
            // that finds nothing still return null.
            if (added == 0)
            {
                KAVRA_DELETE(subShader, kMemShader);
                return nullptr;
            }
            subShader->AddValidPasses(added);
            break;
        }
        default: break;
        }
    }
    for (const auto& tag : parsed.tags)
        subShader->GetTags()[tag.first] = tag.second;
    subShader->SetLOD(parsed.lod);
    return subShader;
}

RuntimeShader* ConvertParsedShader(const ParsedShader& tree, ShaderFinder* finder, ShaderErrors& errors)
{
    // Has to come before the first FindShader call of this conversion, or the finder's new record
    // would miss or mix entries.
    if (finder != nullptr)
        finder->BeginConversion();
    RuntimeShader* shader = KAVRA_NEW(RuntimeShader, kMemShader)();
    shader->SetName(tree.name);
    // An empty fallback is accepted first, so a shader without a name and without a fallback is
    // not reported as falling back to itself.
    if (tree.fallbackName.empty() || tree.fallbackName != tree.name)
        shader->SetFallbackName(tree.fallbackName);
    else
        errors.AddError("can't fallback to the same shader name '" + tree.name + "'", 0, true);
    shader->SetCustomEditorName(tree.customEditorName);
    shader->SetDependencies(tree.dependencies);
    shader->SetDefaultProperties(CreateDefaultProperties(tree));

    shader->ReserveSubShaders(tree.subShaders.size());
    for (const auto& parsed : tree.subShaders)
        if (SubShader* subShader = ConvertSubShader(*parsed, finder, errors))
            shader->AddSubShader(subShader);

    // Runs once the shader's own sub-shaders are in, so a shader that lost all of them can still
    // pass ParseShader's count through its fallback.
    shader->ResolveFallback(finder);
    shader->ResolveDependencies(finder);
    return shader;
}

RuntimeShader* ParseShader(const char* text, size_t length, ShaderFinder* finder, ParsedShader*& outTree,
                           ShaderErrors& errors, int32_t interfaceKind)
{
    errors.ClearNonPersistent();
    // Stored in outTree before any return, so the caller holds the tree on the failing paths too.
    outTree = ParseShaderText(text, length, interfaceKind, errors);
    // A tree may come back together with errors, so both are tested. Messages added later by the
    // conversion do not stop it.
    if (outTree == nullptr || errors.HasErrors())
        return nullptr;
    RuntimeShader* shader = ConvertParsedShader(*outTree, finder, errors);
    if (shader->GetSubShaderCount() > 0)
        return shader;
    // FALLBACK OFF silences the message only; the result is null either way.
    if (!outTree->fallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true);
    KAVRA_DELETE(shader, kMemShader);
    return nullptr;
}
} // namespace ShaderLang
