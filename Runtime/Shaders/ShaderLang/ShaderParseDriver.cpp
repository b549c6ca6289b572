/*
 * Runs one parse of shader text from start to finish and returns the finished tree or null.
 * ParseShaderText takes a process-wide flag, hands a fresh root and default state to the parser,
 * opens the scanner on the text and lets the parser pull tokens from it. Teardown follows on
 * success and failure alike, and the root survives only when the parser returned 0.
 */
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StackTempAllocator.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParser.h"
#include "Runtime/Shaders/ShaderLang/ShaderScanner.h"

namespace ShaderLang
{
const char* const kShaderParseAlreadyRunning =
    "Parse error: a shader text is already being parsed (parses cannot nest or overlap)";

namespace
{
// Held from the first step of a call to its last. The scanner and the grammar keep their state in
// process-wide variables, so a second call must not even start.
std::atomic<bool> s_ParseRunning{false};

struct ParseGuard
{
    // exchange returns the old value, so only the call that turned false into true has acquired
    // the flag. A refused call must leave the flag alone, or it would open the way for a third
    // call during the running parse.
    bool acquired = !s_ParseRunning.exchange(true, std::memory_order_acquire);
    ~ParseGuard()
    {
        if (acquired)
            s_ParseRunning.store(false, std::memory_order_release);
    }
};
} // namespace

ParsedShader* ParseShaderText(const char* text, size_t length, int32_t interfaceKind, ShaderErrors& errors)
{
    ParseGuard guard;
    if (!guard.acquired)
    {
        errors.AddError(kShaderParseAlreadyRunning, -1, false);
        return nullptr;
    }
    if (text == nullptr)
        length = 0;
    // The longest accepted text is INT_MAX - 2 = 2147483645 bytes, checked before the signature is
    // taken off.
    if (length > (size_t)INT_MAX - 2)
    {
        errors.AddError("Parse error: shader text too large", -1, false);
        return nullptr;
    }

    // A UTF-8 signature is not part of the text.
    if (length > 2 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        length -= 3;
    }

    ParsedState* defaultState = new ParsedState();
    CurrentShaderName.clear();
    ParsedShader* root = KAVRA_NEW(ParsedShader, kMemShader)();
    Parser::Begin(root, defaultState, &errors, interfaceKind);

    // Starts as a failure, so a scan that never began also destroys the root below.
    int result = 2;
    {
        StackTempAllocator stringPool(32768, "ALLOC_TEMP_STRINGS");
        const size_t reported = errors.GetCount();
        if (Scanner::BeginText(text, length, stringPool, errors))
        {
            result = Parser::Parse();
            Scanner::EndText();
        }
        else if (errors.GetCount() == reported) // the scanner reports its own failures
            errors.AddError(kShaderParseAlreadyRunning, -1, false);
    }

    // The state stack still refers to the default state, so the parser lets go of it before it is
    // deleted.
    Parser::End();
    delete defaultState;
    if (result != 0)
    {
        DestroyParsedShader(root);
        return nullptr;
    }
    return root;
}

void DestroyParsedShader(ParsedShader* shader)
{
    if (shader != nullptr)
        KAVRA_DELETE(shader, kMemShader);
}

bool IsSubProgramForOtherAPI(int32_t interfaceKind, const char* interfaceString)
{
    if (interfaceString == nullptr)
        return false;
    if (interfaceKind == 5)
        return true;
    static const char* const kInterfaceNames[] = {
        "opengl", "d3d9", "d3d11", "ps3", nullptr, nullptr, "xbox360", nullptr, "gles ", "flash", "glesdesktop ",
    };
    // Kind 1 with "d3d11" gives true, since "d3d9" does not occur in it; kind 4 has no name and
    // gives false.
    if (interfaceKind < 0 || interfaceKind > 10 || kInterfaceNames[interfaceKind] == nullptr)
        return false;
    return strstr(interfaceString, kInterfaceNames[interfaceKind]) == nullptr;
}
} // namespace ShaderLang
