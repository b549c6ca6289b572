/*
 * Looks up the listed GL functions by name into a local table and publishes it to gGL once the
 * required ones are all found. Calls through gGL must wait for a load that returned true, and an
 * extension pointer needs its own null check or capability check.
 */
#include "Runtime/Gfx/GL/GLEntryPoints.h"

GLEntryPoints gGL;

namespace
{
bool s_Loaded = false;
}

bool LoadGLEntryPoints(GLProcLookup* lookup, const char** missing)
{
    if (missing != nullptr)
        *missing = nullptr;
    if (lookup == nullptr)
        return false;
    GLEntryPoints table;
    bool complete = true;
#define KAVRA_GL_LOAD_CORE(name)                                                     \
    table.name = reinterpret_cast<decltype(table.name)>(lookup(#name));              \
    if (table.name == nullptr && complete)                                           \
    {                                                                                \
        complete = false;                                                            \
        if (missing != nullptr)                                                      \
            *missing = #name;                                                        \
    }
#define KAVRA_GL_LOAD_EXTENSION(name) table.name = reinterpret_cast<decltype(table.name)>(lookup(#name));
    KAVRA_GL_CORE_FUNCTIONS(KAVRA_GL_LOAD_CORE)
    KAVRA_GL_TEXENV_FUNCTIONS(KAVRA_GL_LOAD_CORE)
    KAVRA_GL_EXTENSION_FUNCTIONS(KAVRA_GL_LOAD_EXTENSION)
#undef KAVRA_GL_LOAD_CORE
#undef KAVRA_GL_LOAD_EXTENSION
    if (!complete)
        return false;
    // Copied only when complete, so a failed load leaves the previous table and the loaded flag
    // untouched.
    gGL = table;
    s_Loaded = true;
    return true;
}

bool AreGLEntryPointsLoaded()
{
    return s_Loaded;
}
