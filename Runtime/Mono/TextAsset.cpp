#include "Runtime/Mono/TextAsset.h"

#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace
{
// UTF-8 as the runtime accepts it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUTF8(const unsigned char* text, size_t size)
{
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t codePoint = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            codePoint = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            codePoint = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            codePoint = lead & 0x07;
        }
        else
            return false;
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((text[i + k] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

const std::string& EmptyDeclaredName()
{
    static const std::string kEmpty;
    return kEmpty;
}
} // namespace

bool IsScriptingConvertibleText(const char* data, size_t size)
{
    // The runtime reads the text up to its first zero byte.
    const void* zero = size > 0 ? memchr(data, 0, size) : nullptr;
    const size_t length = zero != nullptr ? (size_t)((const char*)zero - data) : size;
    // The runtime's own conversion lets some broken sequences through (a lead byte followed by a
    // plain character): what it takes must also be valid UTF-8, so that the result does not depend
    // on the runtime's leniency.
    if (!IsValidUTF8(reinterpret_cast<const unsigned char*>(data), length))
        return false;
    if (IsScriptRuntimeInitialized() && IsCurrentThreadAttachedToScripting())
    {
        const std::string text(data, length);
        return mono_string_new_wrapper(text.c_str()) != nullptr;
    }
    return true;
}

KAVRA_IMPLEMENT_SERIALIZE(TextAsset)


TextAsset::~TextAsset() = default;

bool TextAsset::SetScriptData(const char* data, size_t size, bool isBinary)
{
    if (data == nullptr)
        size = 0;
    if (size == 0)
    {
        m_Script.clear();
        return true;
    }
    AssignScript(data, size);
    if (isBinary || IsScriptingConvertibleText(m_Script.data(), m_Script.size()))
        return true;
    // Not text the runtime can read: keep the ASCII bytes (control characters and zeros too).
    std::string kept;
    kept.reserve(size);
    for (size_t i = 0; i < size; ++i)
    {
        if ((unsigned char)data[i] <= 0x7E)
            kept.push_back(data[i]);
    }
    m_Script.swap(kept);
    return true;
}

const std::string& TextAsset::GetDeclaredName() const
{
    return EmptyDeclaredName();
}
