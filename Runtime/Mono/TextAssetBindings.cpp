// KavraEngine.TextAsset: the payload of a text asset as text and as bytes.
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/TextAsset.h"

namespace
{
TextAsset* ResolveTextAsset(MonoObject* self)
{
    // Can give null, so the callers test the result before they touch the asset.
    return static_cast<TextAsset*>(ScriptingWrapperToObject(self, ClassID_TextAsset));
}

MonoString* TextAsset_get_text(MonoObject* self)
{
    TextAsset* asset = ResolveTextAsset(self);
    if (asset == nullptr)
        RaiseNullException();
    // The text ends at the first zero byte; bytes that are not UTF-8 give the empty string.
    const std::string& text = asset->GetScript();
    if (!IsScriptingConvertibleText(text.data(), text.size()))
        return CreateScriptingString("");
    return CreateScriptingString(text.c_str());
}

// Unlike the text getter, this hands out the whole payload, including zero bytes and whatever
// follows them.
MonoArray* TextAsset_get_bytes(MonoObject* self)
{
    TextAsset* asset = ResolveTextAsset(self);
    if (asset == nullptr)
        RaiseNullException();
    const size_t size = asset->GetScript().size();
    // The array length is a signed 32-bit number, so this test has to come before the cast below
    // narrows the size.
    if (size > (size_t)INT32_MAX)
        RaiseOutOfRangeException("The text asset is too large for a byte array");
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Mono's own byte class stands in while the shared class table, or its byte entry, is not
    // filled in.
    MonoClass* byteClass = common != nullptr && common->byteClass != nullptr ? common->byteClass : mono_get_byte_class();
    MonoArray* bytes = CreateScriptingArray(byteClass, (int32_t)size);
    // The array's allocation may have run managed code: resolve again.
    asset = ResolveTextAsset(self);
    if (asset == nullptr || bytes == nullptr)
        RaiseNullException();
    // The payload may have changed along with the asset, so its size is read again and the smaller
    // one bounds the copy: with 10 bytes measured and 4 left, 4 are copied; with 4 measured and 10
    // now present, 4 again, as the array has no room for more.
    const size_t available = asset->GetScript().size();
    if (size > 0)
        memcpy(GetScriptingArrayStart(bytes), asset->GetScript().data(), available < size ? available : size);
    return bytes;
}

const InternalCallEntry kTextAssetBindings[] = {
    {"KavraEngine.TextAsset::get_text", (const void*)&TextAsset_get_text},
    {"KavraEngine.TextAsset::get_bytes", (const void*)&TextAsset_get_bytes},
};
} // namespace

void RegisterTextAssetBindings()
{
    RegisterInternalCallTable(kTextAssetBindings, int(sizeof(kTextAssetBindings) / sizeof(kTextAssetBindings[0])));
}
