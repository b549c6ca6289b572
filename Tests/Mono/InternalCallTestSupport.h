#pragma once
// Lookups and calls the internal-call tests share, on the script test runtime.
#include <string>

#include "Mono/ScriptTestEnvironment.h"

// The class of an image; null when missing.
MonoClass* FindTestClass(MonoImage* image, const char* nameSpace, const char* name);
// The method of that name on the class or a base class, any parameter count; null when missing.
MonoMethod* FindTestMethod(MonoClass* klass, const char* name);

// Calls a static method; a thrown exception goes to *exception, or fails the test when exception
// is null.
MonoObject* InvokeStatic(MonoImage* image, const char* nameSpace, const char* className, const char* method,
                         void** args, MonoObject** exception = nullptr);

// The UTF-8 text of a managed string; "<null>" for null.
std::string ToUTF8(MonoString* text);
// The class name of a managed object; "<null>" for null.
std::string ClassNameOf(MonoObject* object);
