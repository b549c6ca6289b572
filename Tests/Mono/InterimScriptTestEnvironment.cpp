// Until the shared script test environment lands: the part of it these tests use. It starts the
// runtime and registers the internal calls as the player's start-up does.
#include "Mono/ScriptTestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

#include <mono/metadata/mono-debug.h>
#include <mono/metadata/threads.h>

#include "Runtime/Mono/InternalCallRegistration.h"

extern const char* const kScriptTestEngineAssembly;
extern const char* const kScriptTestAssembly;
extern const char* const kScriptTestSourceFolder;

namespace
{
// Null until SetUp has run; a failed ASSERT there returns early and leaves the ones after it null.
MonoDomain* s_Domain = nullptr;
MonoImage* s_EngineImage = nullptr;
MonoImage* s_TestImage = nullptr;

MonoImage* OpenAssembly(MonoDomain* domain, const char* path)
{
    MonoAssembly* assembly = mono_domain_assembly_open(domain, path);
    return assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
}

class ScriptTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        mono_set_dirs("/usr/lib", "/etc");
        // Debug information is switched on before the runtime starts and opens assemblies, because
        // stack frames need it for the file and line that tests compare.
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        s_Domain = mono_jit_init_version("Kavra Test Domain", "v4.0.30319");
        ASSERT_NE(nullptr, s_Domain);
        mono_thread_set_main(mono_thread_current());
        // The names have to be bound before managed code makes its first internal call.
        RegisterAllInternalCalls();
        s_EngineImage = OpenAssembly(s_Domain, kScriptTestEngineAssembly);
        ASSERT_NE(nullptr, s_EngineImage) << kScriptTestEngineAssembly;
        s_TestImage = OpenAssembly(s_Domain, kScriptTestAssembly);
        ASSERT_NE(nullptr, s_TestImage) << kScriptTestAssembly;
    }
};

// Registered during static initialisation, so SetUp runs before the first test but after the
// namespace-scope initialisers. GoogleTest takes ownership and deletes the object, so nothing else
// may.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptTestEnvironment);
}

MonoDomain* GetScriptTestDomain()
{
    return s_Domain;
}

MonoImage* GetScriptTestEngineImage()
{
    return s_EngineImage;
}

MonoImage* GetScriptTestImage()
{
    return s_TestImage;
}

std::string GetScriptTestSourceFolder()
{
    return kScriptTestSourceFolder;
}

// Counts lines from 1 and gives the first that contains the marker: a marker on the third line
// gives 3. Zero means no match, also when the file does not open, since getline then fails at
// once.
int FindScriptTestSourceLine(const char* fileName, const char* marker)
{
    std::ifstream file(GetScriptTestSourceFolder() + "/" + fileName);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
        if (line.find(marker) != std::string::npos)
            return number;
    return 0;
}
