#pragma once
// The built-in resource files every game ships, written with the engine's own transfer functions:
//   <contents folder>/Resources/kavra default resources: the objects of the engine's built-in table
//     that the engine can make now (meshes, textures, the font and its material, the scripts, the
//     shaders whose texts lie in Tools/SampleGame/Shaders, the sprites' material), each at its row's
//     local file ID; materials name their shaders' rows; the game skin (a GUISkin script asset on the skin textures);
//   <data folder>/Resources/kavra_builtin_extra: the shaders found by name that have no row ("Diffuse",
//     "VertexLit").
// Needs the object model started with every module (kavra_engine).
#include <cstdint>
#include <string>
#include <vector>

bool WriteBuiltinResourceFiles(const std::string& contentsFolder, const std::string& dataFolder);

// The rows of the built-in table the default resources file holds an object for.
bool IsBuiltinResourceWritten(const char* className);

// The shaders the data writer authors from the texts kept in Tools/SampleGame/Shaders.
struct BuiltinShaderFile
{
    const char* fileName;    // in Tools/SampleGame/Shaders; also the row's name in the default resources
    const char* shaderName;  // the name the text declares, under which the name map lists it
    bool inDefaultResources; // else in kavra_builtin_extra
    int32_t localFileID;     // the row's file ID, or the path ID in kavra_builtin_extra
};
const std::vector<BuiltinShaderFile>& GetBuiltinShaderFiles();
// The text of a shader file of that folder; false (with a message) when it cannot be read.
bool ReadBuiltinShaderText(const char* fileName, std::string& text);
// How mainData refers to the two built-in resource files.
extern const char kDefaultResourcesReferencePath[]; // "library/kavra default resources"
extern const char kBuiltinExtraReferencePath[];     // "resources/kavra_builtin_extra"
// The local file ID of a row of the built-in table (by class and name), or of a shader's object
// (by the name its text declares); 0 when there is none.
int32_t FindBuiltinResourceFileID(const char* className, const char* name);
int32_t FindBuiltinShaderFileID(const char* shaderName);
