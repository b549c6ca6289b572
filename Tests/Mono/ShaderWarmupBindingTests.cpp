// KavraEngine.Shader.WarmupAllShaders from real C#: the shader layer's script call reaches the
// warm-up that the rendering module installs, which prints its summary.
#include <gtest/gtest.h>

#include "Mono/InternalCallTestSupport.h"
#include "Support/LogCapture.h"

TEST(ShaderWarmupBinding, TheScriptCallRunsTheWarmupAndPrintsItsSummary)
{
    LogCapture log(LogCapture::kQuietConsole);
    InvokeStatic(GetScriptTestImage(), "KavraTests", "ShaderWarmupProbe", "Warmup", nullptr);
    int summaries = 0;
    for (const ConsoleLine& line : log.ConsoleLines())
        if (line.text.rfind("Shader warmup: ", 0) == 0 && line.text.find(" combinations ") != std::string::npos &&
            line.text.back() == '\n')
            ++summaries;
    EXPECT_EQ(1, summaries);
}
