#pragma once
// Property declarations of a shader's PROPERTIES block, as the parser builds them: the values a
// material can set, with their display text, attributes and defaults.
#include <cstdint>
#include <string>
#include <vector>

namespace ShaderLang
{
struct ParsedShader;

enum ParsedPropertyType : int32_t
{
    kParsedPropertyColor = 0,
    kParsedPropertyVector = 1,
    kParsedPropertyFloat = 2,
    kParsedPropertyRange = 3,
    kParsedPropertyTexture = 4,
};

enum ParsedPropertyFlags : uint32_t
{
    kParsedPropertyHideInInspector = 1,
    kParsedPropertyPerRendererData = 2,
};

// Texture dimension codes of declarations: 0 "NONE", 1 "1D", 2 "2D", 3 "3D", 4 cube map, 5 any.
enum { kParsedTextureDimensionAny = 5 };

struct ParsedTextureDefault
{
    std::string matrixName;         // MATRIX option, empty when none
    std::string defaultTextureName; // the quoted name after "="
    int32_t dimension = kParsedTextureDimensionAny;
    int32_t texGenMode = 0;         // TEXGEN option, 0 when none

    bool operator==(const ParsedTextureDefault& o) const
    {
        return matrixName == o.matrixName && defaultTextureName == o.defaultTextureName &&
               dimension == o.dimension && texGenMode == o.texGenMode;
    }
};

struct ParsedProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes; // bracketed attributes other than the two flag ones
    int32_t type = kParsedPropertyFloat;
    uint32_t flags = 0;
    float defaultValue[4] = {0, 0, 0, 0}; // float: x; range: x default, y minimum, z maximum
    ParsedTextureDefault textureDefault;  // type 4 only

    // Sets name, description and type, resets flags, default value and texture default, and sorts
    // the attributes: "HideInInspector" and "PerRendererData" (any ASCII case) become flags 1 and 2,
    // every other one is kept in order.
    void Init(const std::string& name, const std::string& description, int32_t type,
              const std::vector<std::string>& attributes);
};

// The builders the grammar calls, one per declaration form; each appends a copy to shader's list.
void AddColorProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, const float value[4]);
void AddVectorProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, const float value[4]);
void AddFloatProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value);
// The default is kept as given, also outside [minimum, maximum].
void AddRangeProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value, float minimum, float maximum);
void AddTextureProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                        const std::vector<std::string>& attributes, const ParsedTextureDefault& texture);
} // namespace ShaderLang
