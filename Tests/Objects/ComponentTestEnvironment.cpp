// The environment of the component test programs that run without scripts: the stand-ins, then the
// engine's classes. No script host is installed.
#include <gtest/gtest.h>

#include "ComponentTestSupport.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
class ComponentEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterComponentStandIns();
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

testing::Environment* const s_ComponentEnvironment = testing::AddGlobalTestEnvironment(new ComponentEnvironment);
} // namespace
