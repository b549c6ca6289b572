/*
 * Finds managed classes and methods by name, runs static ones and turns their results into text
 * for comparison. A null image or class passes through the lookups as null, so InvokeStatic needs
 * a single check and reports a missing method as a test failure instead of crashing. The text
 * helpers accept null too, which keeps failure messages printable.
 */
#include "Tests/Mono/InternalCallTestSupport.h"

#include <gtest/gtest.h>

MonoClass* FindTestClass(MonoImage* image, const char* nameSpace, const char* name)
{
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

MonoMethod* FindTestMethod(MonoClass* klass, const char* name)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        // The class itself is searched before its bases, so the most derived method wins; -1
        // accepts any parameter count.
        if (MonoMethod* method = mono_class_get_method_from_name(klass, name, -1))
            return method;
    }
    return nullptr;
}

MonoObject* InvokeStatic(MonoImage* image, const char* nameSpace, const char* className, const char* method,
                         void** args, MonoObject** exception)
{
    MonoMethod* target = FindTestMethod(FindTestClass(image, nameSpace, className), method);
    if (target == nullptr)
    {
        ADD_FAILURE() << "no method " << nameSpace << "." << className << "::" << method;
        return nullptr;
    }
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, args, &thrown);
    // Without an exception pointer the caller expects no throw, so one is recorded as a failure.
    if (exception != nullptr)
        *exception = thrown;
    else if (thrown != nullptr)
        ADD_FAILURE() << className << "::" << method << " threw " << ClassNameOf(thrown);
    return result;
}

std::string ToUTF8(MonoString* text)
{
    if (text == nullptr)
        return "<null>";
    char* utf8 = mono_string_to_utf8(text);
    std::string result = utf8 != nullptr ? utf8 : "";
    mono_free(utf8);
    return result;
}

std::string ClassNameOf(MonoObject* object)
{
    return object != nullptr ? mono_class_get_name(mono_object_get_class(object)) : "<null>";
}
