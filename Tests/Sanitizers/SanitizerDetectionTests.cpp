// The sanitizer-only code paths key on Runtime/Foundation/Sanitizers.h: each of its macros must be
// on exactly when the build's KAVRA_SANITIZE names that sanitizer. clang defines neither of GCC's
// __SANITIZE_*__ macros, and code that tested only those stayed off in the clang sanitizer builds.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Sanitizers.h"

namespace
{
struct SanitizerMacro
{
    const char* sanitizer;
    bool defined;
};

#if defined(KAVRA_ADDRESS_SANITIZER)
constexpr bool kAddressMacro = true;
#else
constexpr bool kAddressMacro = false;
#endif
#if defined(KAVRA_THREAD_SANITIZER)
constexpr bool kThreadMacro = true;
#else
constexpr bool kThreadMacro = false;
#endif

bool BuildNames(const std::string& sanitizer)
{
    const std::string list = "," + std::string(KAVRA_TEST_SANITIZE) + ",";
    return list.find("," + sanitizer + ",") != std::string::npos;
}
}

TEST(SanitizerDetection, MacrosFollowTheBuildsSanitizers)
{
    const SanitizerMacro macros[] = {
        {"address", kAddressMacro},
        {"thread", kThreadMacro},
    };
    for (const SanitizerMacro& macro : macros)
        EXPECT_EQ(macro.defined, BuildNames(macro.sanitizer))
            << macro.sanitizer << " (KAVRA_SANITIZE: \"" << KAVRA_TEST_SANITIZE << "\")";
}
