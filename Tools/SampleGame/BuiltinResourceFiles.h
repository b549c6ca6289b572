#pragma once
// The built-in resource files every game ships, written with the engine's own transfer functions:
//   <contents folder>/Resources/kavra default resources: the objects of the engine's built-in table
//     that the engine can make now (meshes, textures, the font, its material and the sprites' material,
//     the scripts), each at its row's local
//     file ID; the materials name their shaders once shaders are written here; the GUI skin comes with
//     its class;
//   <data folder>/Resources/kavra_builtin_extra: nothing is looked up in it yet, so it holds no objects.
// Needs the object model started with every module (kavra_engine).
#include <string>

bool WriteBuiltinResourceFiles(const std::string& contentsFolder, const std::string& dataFolder);

// The rows of the built-in table the default resources file holds an object for.
bool IsBuiltinResourceWritten(const char* className);
