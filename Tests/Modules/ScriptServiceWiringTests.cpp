#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Mono/GameObjectBindings.h"
#include "Runtime/Mono/ScriptContentServices.h"
#include "Runtime/Rendering/CreatePrimitive.h"

// The whole engine's module list gives the script layer the services that live above it.
TEST(ScriptServiceWiring, ModulesInstallPrimitivesAndContentServices)
{
    EXPECT_EQ(&CreatePrimitive, GetScriptCreatePrimitiveFunction());
    EXPECT_NE(nullptr, GetScriptContentServices());
}
