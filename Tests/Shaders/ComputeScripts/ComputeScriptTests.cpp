// ComputeShader and ComputeBuffer from real C#: kernels found by name, values, a texture and a buffer
// bound, buffer data moved in whole elements, null and released arguments raising, and a dispatch
// on this platform reporting that compute shaders are not supported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Shaders/Compute/ComputeRecordingDevice.h"
#include "Shaders/Fuzz/ComputeShaderSeeds.h"
#include "Support/LogCapture.h"

namespace
{
void RegisterComputeTestModules()
{
    RegisterModule_Shaders();
    RegisterModule_Textures();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterComputeTestModules);

std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

float FloatAt(const ComputeShader& shader, int cb, int offset)
{
    float value;
    memcpy(&value, shader.GetConstantBufferData() + shader.GetConstantBufferOffset(cb) + offset, 4);
    return value;
}
} // namespace

TEST(ComputeScripts, BindingsAndTheDispatchMessage)
{
    ASSERT_TRUE(s_ModulesAdded);
    ComputeRecordingDevice device(false);
    ComputeShader* shader = NewObject<ComputeShader>();
    ComputeShaderSeeds::Configure(*shader);
    shader->PostLoad(kPostLoadReadOnMainThread);
    Texture2D* texture = NewObject<Texture2D>();
    ASSERT_TRUE(texture->CreateImage(2, 2, kTexFormatRGBA32));
    SetStaticObject("ComputeProbe", "shader", GetOrCreateScriptingWrapper(shader));
    SetStaticObject("ComputeProbe", "texture", GetOrCreateScriptingWrapper(texture));

    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Text(CallStatic("ComputeProbe", "Run")), "kernels 0 1 -1\n"
                                                        "null texture NullReferenceException\n"
                                                        "buffer 10x16\n"
                                                        "null buffer NullReferenceException\n"
                                                        "released NullReferenceException NullReferenceException "
                                                        "NullReferenceException\n"
                                                        "dispatched\n");
    EXPECT_EQ(log.Count(LogType::Error), 1) << log.Text();
    EXPECT_TRUE(log.Contains("Platform does not support compute shaders")) << log.Text();
    EXPECT_TRUE(device.dispatches.empty());

    // Values: Time (PerPass 0), Offset (Globals 16, an int), Tint (PerPass 16, 8 bytes left: the
    // vector does not fit), Scale from two floats (Globals 0 and Extra 4).
    EXPECT_EQ(FloatAt(*shader, 1, 0), 0.5f);
    int32_t offset;
    memcpy(&offset, shader->GetConstantBufferData() + 16, 4);
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(FloatAt(*shader, 1, 16), 0.0f);
    EXPECT_EQ(FloatAt(*shader, 0, 4), 3.0f);
    EXPECT_EQ(FloatAt(*shader, 2, 8), 3.0f);
    EXPECT_EQ(shader->GetDirtyMask(), 0b111u);

    const ComputeKernelRuntime& main = shader->GetRuntimeKernel(0);
    EXPECT_EQ(main.textures[0], texture->GetTextureID());
    EXPECT_NE(main.inBuffers[0], 0);
    EXPECT_EQ(main.outBuffers[0], main.inBuffers[0]);
    // 50 floats into 10 elements of 16 bytes: 160; 8 floats back: two elements; the counter's count.
    const std::string id = std::to_string(main.inBuffers[0]);
    auto has = [&](const std::string& line) {
        return std::find(device.buffers.begin(), device.buffers.end(), line) != device.buffers.end();
    };
    EXPECT_TRUE(has("create " + id + " 10x16 0"));
    EXPECT_TRUE(has("set " + id + " 160"));
    EXPECT_TRUE(has("get " + id + " 32"));
    EXPECT_TRUE(has("copy " + std::to_string(main.inBuffers[0] + 1) + " " + id + " 4"));
    EXPECT_TRUE(has("destroy " + id));
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), 0);

    DeleteObjectInternal(shader);
    EXPECT_EQ(Text(CallStatic("ComputeProbe", "RunOnDestroyed")), "NullReferenceException NullReferenceException");
    DeleteObjectInternal(texture);
}
