#pragma once
// Class and method lookups across the loaded assemblies; implemented by the script runtime manager.
#include <mono/metadata/class.h>

// The method by name (any parameter count) on the class found in namespace "KavraEngine", then
// "KavraEditor", then "KavraEditorInternal"; null when the class or the method is missing.
MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName);
