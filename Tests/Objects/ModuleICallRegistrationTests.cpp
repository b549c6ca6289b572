#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ModuleClassRegistration.h"

namespace
{
std::vector<std::string> s_ICallLog;

void FirstModuleICalls()
{
    s_ICallLog.push_back("first");
}

void SecondModuleICalls()
{
    s_ICallLog.push_back("second");
}

// The program's module list: each module adds its callback (one of them twice).
void InstallModules()
{
    s_ICallLog.push_back("modules");
    AddModuleICallRegistration(&FirstModuleICalls);
    AddModuleICallRegistration(&SecondModuleICalls);
    AddModuleICallRegistration(&FirstModuleICalls);
    AddModuleICallRegistration(nullptr);
}
}

// This program installs no module list of its own, so the test's list is the first.
TEST(ModuleICallRegistration, RegistersTheModulesOnceThenCallsEachCallbackInTheOrderAdded)
{
    SetStaticEngineModules(&InstallModules);
    RegisterModuleICalls();
    EXPECT_EQ(s_ICallLog, (std::vector<std::string>{"modules", "first", "second"}));

    s_ICallLog.clear();
    RegisterModuleICalls();
    EXPECT_EQ(s_ICallLog, (std::vector<std::string>{"first", "second"}));
}
