// Compute shaders written by the data writer and read back through the asset file manager with
// their run-time tables; descriptions past the tables' limits and negative sizes refused at load;
// value writes bounded by their buffers (negative offsets refused); texture and buffer bindings;
// dispatches with the dirty mask on a recording device; run-time data rebuilt after a device
// re-creation; compute buffers' sizes, counts and the global list.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Shaders/Compute/ComputeRecordingDevice.h"
#include "Shaders/Fuzz/ComputeShaderSeeds.h"
#include "Support/LogCapture.h"

namespace
{
FastPropertyName Name(const char* text)
{
    return FastPropertyName(text);
}

// Loads the shader written into the data folder, or null.
ComputeShader* ReadBack(ScopedDataFiles& data, const std::string& path)
{
    // Looking the object up by ID loads it on demand, post-load included, so the device and any
    // log capture must be in place before this call. The cast gives null for an object of another
    // type as well as for a missing one.
    return dynamic_cast<ComputeShader*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
}

// Deletes every loaded object of the file, not just the shader. The IDs are gathered first and
// looked up without loading, so nothing is brought in merely to be deleted.
void UnloadAll(ScopedDataFiles& data, const std::string& path)
{
    std::set<int32_t> loaded;
    data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
}

// Reads through the block that all constant buffers share: offset 4 of buffer 2, which starts at
// 56 in the sample, is byte 60. The copy avoids reading a float through a byte pointer.
float FloatAt(const ComputeShader& shader, int cb, int offset)
{
    float value;
    memcpy(&value, shader.GetConstantBufferData() + shader.GetConstantBufferOffset(cb) + offset, 4);
    return value;
}

// A shader made in code from the sample description, its run-time data built on the device.
class ComputeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Shader = NewObject<ComputeShader>();
        // The description must be filled in before PostLoad, which builds the run-time data from
        // it.
        ComputeShaderSeeds::Configure(*m_Shader);
        m_Shader->PostLoad(kPostLoadReadOnMainThread);
        ASSERT_TRUE(m_Shader->HasRuntimeData());
        m_Main = m_Shader->FindKernel(Name("Main"));
        m_Blur = m_Shader->FindKernel(Name("Blur"));
    }
    // The fixture's members are destroyed after this runs, so the shader still releases its
    // programs and buffers through m_Device.
    void TearDown() override { DeleteObjectInternal(m_Shader); }

    ComputeRecordingDevice m_Device;
    ComputeShader* m_Shader = nullptr;
    // -1 is also what FindKernel returns for an unknown name.
    int m_Main = -1, m_Blur = -1;
};
} // namespace

TEST(ComputeShaderFile, StoredFormReadsBackWithItsRunTimeTables)
{
    // Every stored form has to produce the same object and the same device calls. The device is
    // new on each pass, so its handles start over.
    for (const ComputeShaderSeeds::Seed& seed : ComputeShaderSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ComputeRecordingDevice device;
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(ComputeShaderSeeds::WriteSeed(path, seed));
        LogCapture log(LogCapture::kQuietConsole);
        ComputeShader* shader = ReadBack(data, path);
        ASSERT_NE(shader, nullptr);
        EXPECT_STREQ(shader->GetName(), "Sample");
        ASSERT_EQ(shader->GetKernels().size(), 2u);
        ASSERT_EQ(shader->GetConstantBuffers().size(), 3u);
        const ComputeShaderKernel& main = shader->GetKernels()[0];
        EXPECT_STREQ(main.name.GetName(), "Main");
        EXPECT_EQ(std::string(main.code.begin(), main.code.end()), "\xde\xad\xbe\xef\x01");
        // The label is checked on the loaded array, since reading it from a file must not change
        // which allocator label owns the code.
        EXPECT_EQ(main.code.get_memory_label(), kMemDynamicArray);
        ASSERT_EQ(main.outBuffers.size(), 2u);
        EXPECT_STREQ(main.outBuffers[1].name.GetName(), "Counts");
        EXPECT_EQ(shader->GetConstantBuffers()[1].params[1].offset, 16);
        EXPECT_EQ(shader->GetConstantBuffers()[0].params[1].type, 2);

        // Built on post-load: one program per kernel, buffers laid out one after another.
        ASSERT_TRUE(shader->HasRuntimeData());
        EXPECT_EQ(device.programs.size(), 2u);
        EXPECT_EQ(device.programs[0], "\xde\xad\xbe\xef\x01");
        // Sizes in description order. The offsets below are their running sums: 0, 32, then 32 +
        // 24 = 56, with 72 bytes in total.
        EXPECT_EQ(device.paramBufferSizes, (std::vector<uint32_t>{32, 24, 16}));
        EXPECT_EQ(shader->GetConstantBufferDataSize(), 72);
        EXPECT_EQ(shader->GetConstantBufferOffset(1), 32);
        EXPECT_EQ(shader->GetConstantBufferOffset(2), 56);
        // Fresh data counts as clean: only a value write marks a buffer dirty.
        EXPECT_EQ(shader->GetDirtyMask(), 0u);
        const ComputeKernelRuntime& a = shader->GetRuntimeKernel(0);
        EXPECT_EQ(a.cbBindPoints[0], 0);
        EXPECT_EQ(a.cbBindPoints[1], 1);
        // -1 marks a constant buffer that this kernel does not use. The table still has an entry
        // for it, because it is indexed by the shader's buffers and not by the kernel's own list.
        EXPECT_EQ(a.cbBindPoints[2], -1);
        EXPECT_EQ(a.textureBindPoints[1], 3);
        // Two 16-bit halves packed in one word: 2 in the upper and 5 in the lower, 131077
        // together.
        EXPECT_EQ(a.samplers[0], (2u << 16) | 5u);
        EXPECT_EQ(a.inBufferBindPoints[1], 2);
        EXPECT_EQ(a.outBindPoints[0], 0u);
        EXPECT_EQ(a.outBindPoints[1], 1u);
        // "Missing" names no buffer of the shader: ignored.
        const ComputeKernelRuntime& b = shader->GetRuntimeKernel(1);
        EXPECT_EQ(b.cbBindPoints[0], -1);
        EXPECT_EQ(b.cbBindPoints[1], 2);
        EXPECT_EQ(b.cbBindPoints[2], 4);
        EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
        // Unloaded while the device is still installed, so the destroy calls below are recorded by
        // it.
        UnloadAll(data, path);
        EXPECT_EQ(device.destroyedPrograms, 2);
        EXPECT_EQ(device.destroyedParamBuffers, (std::vector<intptr_t>{101, 102, 103}));
    }
}

// A refused description still loads as an object; it merely gets no run-time data, and later calls
// on it have to cope with that.
TEST(ComputeShaderFile, DescriptionsPastTheLimitsOrWithNegativeSizesAreRefusedAtLoad)
{
    const struct
    {
        const char* name;
        // Applied to the sample description. The values sit just past their limits, 17 against 16
        // and 65537 against 65536, so a check that is off by one would let them through.
        void (*change)(ComputeShader&);
        // Searched for anywhere in the log, so part of the message is enough.
        const char* message;
    } cases[] = {
        {"17 constant buffers",
         [](ComputeShader& s) { s.GetConstantBuffers().resize(17); },
         "has 17 constant buffers; at most 16 are supported"},
        {"17 textures",
         [](ComputeShader& s) { s.GetKernels()[0].textures.resize(17); },
         "kernel 'Main' has a list of 17 entries"},
        {"17 samplers",
         [](ComputeShader& s) { s.GetKernels()[1].builtinSamplers.resize(17); },
         "kernel 'Blur' has a list of 17 entries"},
        {"17 input buffers", [](ComputeShader& s) { s.GetKernels()[0].inBuffers.resize(17); }, "17 entries"},
        {"17 output slots", [](ComputeShader& s) { s.GetKernels()[0].outBuffers.resize(17); }, "17 entries"},
        {"negative size",
         [](ComputeShader& s) { s.GetConstantBuffers()[1].byteSize = -8; },
         "constant buffer 'PerPass' has a negative size (-8)"},
        {"too large",
         [](ComputeShader& s) { s.GetConstantBuffers()[2].byteSize = 65537; },
         "constant buffer 'Extra' is too large (65537 bytes, at most 65536)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComputeRecordingDevice device;
        ScopedDataFiles data;
        const std::string path = data.Path("refused");
        {
            ComputeShader shader(kMemBaseObject, kCreateObjectDefault);
            ComputeShaderSeeds::Configure(shader);
            // Runs after Configure because it edits kernels and buffers that Configure created,
            // such as constant buffer 2.
            c.change(shader);
            ASSERT_TRUE(ComputeShaderSeeds::WriteShader(path, ComputeShaderSeeds::AllSeeds()[1], shader));
        }
        // Starts after the writing and before the load, so it captures the messages of the load.
        LogCapture log(LogCapture::kQuietConsole);
        ComputeShader* shader = ReadBack(data, path);
        ASSERT_NE(shader, nullptr);
        EXPECT_FALSE(shader->HasRuntimeData());
        EXPECT_EQ(shader->GetRuntimeKernelCount(), 0);
        // The check comes before anything is created on the device, so a refusal leaves no
        // half-built programs behind.
        EXPECT_TRUE(device.programs.empty());
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        // Nothing to bind or run.
        shader->SetValueParam(Name("Time"), 4, "abcd");
        // Kernel 0 is still in the description, but the run-time kernel count is 0, so the index
        // is out of range here.
        shader->SetTexture(0, Name("Source"), 11);
        shader->Dispatch(0, 1, 1, 1);
        EXPECT_TRUE(device.uploads.empty());
        EXPECT_TRUE(device.dispatches.empty());
        UnloadAll(data, path);
    }
}

// A name may occur in several constant buffers. They are visited in order, each write is checked
// against its own buffer's size, and the first one that does not fit ends the walk without undoing
// earlier writes.
TEST_F(ComputeShaderTest, ValuesAreWrittenWhereTheyFitTheirBuffers)
{
    const float four[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    // "Scale": offset 0 of the 32-byte "Globals" and offset 4 of the 16-byte "Extra".
    m_Shader->SetValueParam(Name("Scale"), 4, four);
    // One bit per constant buffer: bits 0 and 2 are set. Only the first 4 of the 16 source bytes
    // are written, so both places read 1.5.
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0b101u);
    EXPECT_EQ(FloatAt(*m_Shader, 0, 0), 1.5f);
    EXPECT_EQ(FloatAt(*m_Shader, 2, 4), 1.5f);

    const struct
    {
        const char* name;
        // Bytes to write, judged together with the parameter's offset. For "Scale", 0 + 16 fits
        // the 32 bytes of "Globals" but 4 + 16 = 20 exceeds the 16 of "Extra". For "Tint", at 16
        // in the 24-byte "PerPass", 16 + 8 = 24 ends exactly at the limit and is accepted.
        int32_t size;
        uint32_t dirty;
        bool globals, extra; // whether "Scale" in either was written
    } cases[] = {
        {"Scale", 16, 0b001, true, false},  // fits "Globals", not "Extra": stops there
        {"Scale", 40, 0b000, false, false}, // the first does not fit: neither
        {"Tint", 16, 0b000, false, false},  // 16 bytes 8 below the end of "PerPass"
        {"Tint", 8, 0b010, false, false},
        {"Nothing", 4, 0b000, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        // Rebuilding zeroes the data and the dirty mask, so no case sees what an earlier one
        // wrote.
        m_Shader->DestroyRuntimeData();
        ASSERT_TRUE(m_Shader->CreateRuntimeData());
        // Ten floats are 40 bytes, as many as the largest size in the table asks for.
        const float values[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        m_Shader->SetValueParam(Name(c.name), c.size, values);
        EXPECT_EQ(m_Shader->GetDirtyMask(), c.dirty);
        EXPECT_EQ(FloatAt(*m_Shader, 0, 0), c.globals ? 9.0f : 0.0f);
        EXPECT_EQ(FloatAt(*m_Shader, 2, 4), c.extra ? 9.0f : 0.0f);
    }
}

TEST_F(ComputeShaderTest, NegativeParameterOffsetsAreRefusedWhenWriting)
{
    std::vector<ComputeShaderCB>& cbs = m_Shader->GetConstantBuffers();
    // "PerPass" starts at byte 32 of the shared block, so offset -4 would land on byte 28, the
    // last float of "Globals".
    cbs[1].params.push_back(ComputeShaderSeeds::Param("Before", -4));
    // A valid second match, there to show that the walk ends at the refused one instead of
    // skipping it.
    cbs[2].params.push_back(ComputeShaderSeeds::Param("Before", 0));
    m_Shader->DestroyRuntimeData();
    // A negative parameter offset does not prevent the build; it is refused when a value is
    // written.
    ASSERT_TRUE(m_Shader->CreateRuntimeData());
    const float value = 7.0f;
    m_Shader->SetValueParam(Name("Before"), 4, &value);
    // Nothing before "PerPass" (the end of "Globals") changed, and the refusal stopped the write.
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0u);
    EXPECT_EQ(FloatAt(*m_Shader, 0, 28), 0.0f);
    // Stays zero although offset 0 of "Extra" is a legal place for 4 bytes.
    EXPECT_EQ(FloatAt(*m_Shader, 2, 0), 0.0f);
}

// One name can match an input and an output of the same kernel, and a set call fills every match.
// An output slot's bind point keeps its number while the texture bit is switched on or off.
TEST_F(ComputeShaderTest, TexturesAndBuffersBindIntoInputAndOutputSlots)
{
    // "Result" is the Main kernel's second texture input and its first output slot.
    m_Shader->SetTexture(m_Main, Name("Result"), 21);
    // A reference to the live run-time kernel, so the later checks see the effect of each set call
    // without fetching it again.
    const ComputeKernelRuntime& main = m_Shader->GetRuntimeKernel(m_Main);
    EXPECT_EQ(main.textures[0], 0u);
    EXPECT_EQ(main.textures[1], 21u);
    EXPECT_EQ(main.outTextures[0], 21u);
    // The slot's bind point is 0; the flag is combined with it to say that a texture is bound.
    EXPECT_EQ(main.outBindPoints[0], kComputeOutputIsTexture | 0u);
    // A buffer turns the slot back into a buffer slot; the texture stays recorded.
    m_Shader->SetBuffer(m_Main, Name("Result"), 5);
    EXPECT_EQ(main.outBuffers[0], 5);
    EXPECT_EQ(main.outBindPoints[0], 0u);
    EXPECT_EQ(main.outTextures[0], 21u);
    m_Shader->SetBuffer(m_Main, Name("Weights"), 6);
    EXPECT_EQ(main.inBuffers[1], 6);
    // Only the kernel named.
    EXPECT_EQ(m_Shader->GetRuntimeKernel(m_Blur).outBuffers[0], 0);
    // Kernel indices out of range do nothing.
    for (int index : {-1, 2, 1 << 30})
    {
        // -1 is below the range, 2 equals the kernel count and so is the first index past the end,
        // and 1 << 30 is far beyond it.
        m_Shader->SetTexture(index, Name("Result"), 99);
        m_Shader->SetBuffer(index, Name("Result"), 99);
    }
    // The values from before the loop: 99 reached no slot of the kernel.
    EXPECT_EQ(main.textures[1], 21u);
    EXPECT_EQ(main.outBuffers[0], 5);
    EXPECT_EQ(m_Shader->FindKernel(Name("Nope")), -1);
    EXPECT_EQ(m_Blur, 1);
}

// A dispatch makes three device calls: upload, bind, run. It clears the dirty bits of just the
// constant buffers the kernel uses, so a change waits for the first kernel that reads it.
TEST_F(ComputeShaderTest, DispatchUploadsDirtyBuffersBindsAndRunsTheKernel)
{
    const float value = 2.0f;
    m_Shader->SetValueParam(Name("Offset"), 4, &value); // buffer 0
    m_Shader->SetValueParam(Name("Time"), 4, &value);   // buffer 1
    m_Shader->SetValueParam(Name("Scale"), 4, &value);  // buffers 0 and 2
    m_Shader->SetTexture(m_Main, Name("Source"), 31);
    m_Shader->SetTexture(m_Main, Name("Result"), 32);
    m_Shader->SetBuffer(m_Main, Name("Counts"), 7);
    m_Shader->SetBuffer(m_Main, Name("Points"), 8);
    ASSERT_EQ(m_Shader->GetDirtyMask(), 0b111u);

    m_Shader->Dispatch(m_Main, 4, 5, 6);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    // This reference and `bind` below are read only before the next dispatch, whose new entries
    // may move the vectors' elements.
    const ComputeRecordingDevice::Upload& upload = m_Device.uploads[0];
    EXPECT_EQ(upload.count, 3u);
    // The whole mask is passed, including bit 2 for "Extra", although Main gives that buffer the
    // bind point -1.
    EXPECT_EQ(upload.dirtyMask, 0b111u);
    EXPECT_EQ(upload.handles, (std::vector<intptr_t>{101, 102, 103}));
    EXPECT_EQ(upload.offsets, (std::vector<uint32_t>{0, 32, 56}));
    EXPECT_EQ(upload.bindPoints, (std::vector<int32_t>{0, 1, -1}));
    ASSERT_EQ(upload.data.size(), 72u);
    ASSERT_EQ(m_Device.binds.size(), 1u);
    const ComputeRecordingDevice::Bind& bind = m_Device.binds[0];
    EXPECT_EQ(bind.textures, (std::vector<TextureID>{31, 32}));
    EXPECT_EQ(bind.textureBindPoints, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(bind.samplers, (std::vector<uint32_t>{(2u << 16) | 5u}));
    // "Points" fills the first input; "Weights" was not set, so its slot passes 0.
    EXPECT_EQ(bind.inBuffers, (std::vector<int32_t>{8, 0}));
    // Slot 0 holds a texture and slot 1 a buffer, so each list has 0 where the other has the
    // resource.
    EXPECT_EQ(bind.outBuffers, (std::vector<int32_t>{0, 7}));
    EXPECT_EQ(bind.outTextures, (std::vector<TextureID>{32, 0}));
    EXPECT_EQ(bind.outBindPoints, (std::vector<uint32_t>{kComputeOutputIsTexture | 0u, 1u}));
    // Main's program was created first and has handle 1; 4, 5 and 6 are the group counts as given.
    EXPECT_EQ(m_Device.dispatches, (std::vector<std::string>{"1:4,5,6"}));
    // Main reads buffers 0 and 1: "Extra" stays dirty until Blur runs.
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0b100u);
    m_Shader->Dispatch(m_Blur, 1, 1, 1);
    // Only "Extra" is left to send. "PerPass" went up with Main and has not changed, so Blur binds
    // it at 2 without marking it dirty again.
    EXPECT_EQ(m_Device.uploads[1].dirtyMask, 0b100u);
    EXPECT_EQ(m_Device.uploads[1].bindPoints, (std::vector<int32_t>{-1, 2, 4}));
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0u);
    EXPECT_EQ(m_Device.dispatches.back(), "2:1,1,1");

    // Out of range: nothing, and nothing said.
    LogCapture log(LogCapture::kQuietConsole);
    // Both sides of the valid range 0 to 1. With compute support a bad index is ignored silently.
    m_Shader->Dispatch(-1, 1, 1, 1);
    m_Shader->Dispatch(2, 1, 1, 1);
    EXPECT_EQ(m_Device.dispatches.size(), 2u);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ComputeShaderTest, WithoutComputeSupportADispatchOnlyReports)
{
    // Switched off after SetUp has built the programs, so the flag alone stops the dispatch. The
    // device's destructor restores the saved value.
    GetGraphicsCaps().supportsComputeShaders = false;
    const float value = 3.0f;
    m_Shader->SetValueParam(Name("Time"), 4, &value);
    m_Shader->SetBuffer(m_Main, Name("Points"), 4);
    // Support is tested before the index, so invalid indices give the same error as a valid one.
    for (int index : {0, -1, 5})
    {
        // A new capture on each pass, so the count of one error applies to a single dispatch.
        LogCapture log(LogCapture::kQuietConsole);
        m_Shader->Dispatch(index, 1, 1, 1);
        EXPECT_TRUE(log.Contains("Platform does not support compute shaders")) << index;
        EXPECT_EQ(log.Count(LogType::Error), 1);
    }
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_TRUE(m_Device.dispatches.empty());
    // Values and bindings are still stored.
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0b010u);
    // "Points" is Main's first input. With nothing uploaded, the dirty bit of "PerPass" above
    // remains set too.
    EXPECT_EQ(m_Shader->GetRuntimeKernel(m_Main).inBuffers[0], 4);
}

TEST_F(ComputeShaderTest, AShaderWithoutConstantBuffersDispatchesWithACountOfZero)
{
    m_Shader->GetConstantBuffers().clear();
    // The tables were built for three buffers and have to be rebuilt once the list is empty.
    m_Shader->DestroyRuntimeData();
    ASSERT_TRUE(m_Shader->CreateRuntimeData());
    EXPECT_EQ(m_Shader->GetConstantBufferDataSize(), 0);
    m_Shader->Dispatch(m_Main, 1, 1, 1);
    // The upload call is made even with nothing to send; it is not skipped for a count of zero.
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].count, 0u);
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0u);
}

// Values and bindings live only in the run-time data, so a rebuild returns them to their defaults
// and callers have to set them again. A compute buffer keeps its count and stride but gets a new
// handle.
TEST_F(ComputeShaderTest, ADeviceRecreationRebuildsTheRunTimeData)
{
    const float value = 3.0f;
    m_Shader->SetValueParam(Name("Time"), 4, &value);
    m_Shader->SetTexture(m_Main, Name("Source"), 11);
    m_Shader->SetBuffer(m_Main, Name("Counts"), 12);
    ComputeBuffer buffer(4, 16, 0);
    // Kept to show below that the handle from before the reset is not given out again here.
    const int32_t handle = buffer.GetHandle();
    // Both steps release what belongs to the old device, before the restore builds it anew.
    ComputeShader::DestroyAllRuntimeData();
    ComputeBuffer::ReleaseAll();
    EXPECT_FALSE(m_Shader->HasRuntimeData());
    // 0 means that no device buffer exists; the ComputeBuffer object itself stays usable.
    EXPECT_EQ(buffer.GetHandle(), 0);
    // What the device's re-creation runs after the new device exists.
    RestoreAfterGfxDeviceReset(kGfxRestoreShaderPrograms);
    ASSERT_TRUE(m_Shader->HasRuntimeData());
    const ComputeKernelRuntime& main = m_Shader->GetRuntimeKernel(m_Main);
    EXPECT_EQ(main.textures[0], 0u);
    EXPECT_EQ(main.outBuffers[1], 0);
    // Bind points come from the description, so this one is back although the buffer bound to the
    // slot is gone.
    EXPECT_EQ(main.outBindPoints[1], 1u);
    EXPECT_EQ(m_Shader->GetDirtyMask(), 0u);
    // "Time" was 3.0 at this place before the reset.
    EXPECT_EQ(FloatAt(*m_Shader, 1, 0), 0.0f);
    EXPECT_NE(buffer.GetHandle(), 0);
    EXPECT_NE(buffer.GetHandle(), handle);
    EXPECT_EQ(buffer.GetCount(), 4);
    EXPECT_EQ(buffer.GetStride(), 16);
}

TEST(ComputeBuffer, DataMovesInWholeElementsWithinTheBuffer)
{
    ComputeRecordingDevice device;
    const struct
    {
        int32_t count, stride;
        // The length is cut to the buffer's size and then to whole elements: 200 becomes 10 * 16 =
        // 160, 40 becomes 2 * 16 = 32, and 15 is less than one element. A zero stride or a count
        // of zero or less gives 0.
        size_t length, sent;
    } cases[] = {{10, 16, 200, 160}, {10, 16, 40, 32}, {10, 16, 15, 0}, {10, 0, 200, 0}, {0, 16, 64, 0}, {-3, 4, 64, 0}};
    uint8_t bytes[256] = {};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + "x" + std::to_string(c.stride) + " " + std::to_string(c.length));
        ComputeBuffer buffer(c.count, c.stride, 0);
        // Drops the "create" entry, leaving just the two transfers to compare.
        device.buffers.clear();
        buffer.SetData(bytes, c.length);
        buffer.GetData(bytes, c.length);
        const std::string id = std::to_string(buffer.GetHandle());
        // A transfer cut to 0 bytes still reaches the device when the requested length was not
        // zero.
        EXPECT_EQ(device.buffers, (std::vector<std::string>{"set " + id + " " + std::to_string(c.sent),
                                                            "get " + id + " " + std::to_string(c.sent)}));
    }
    // A null pointer, no bytes or no device buffer: nothing at all.
    ComputeBuffer buffer(4, 4, 0);
    device.buffers.clear();
    buffer.SetData(nullptr, 16);
    buffer.GetData(bytes, 0);
    buffer.Release();
    device.buffers.clear();
    buffer.SetData(bytes, 16);
    EXPECT_TRUE(device.buffers.empty());
}

TEST(ComputeBuffer, CountsAreCopiedOnlyFromAppendAndCounterBuffers)
{
    ComputeRecordingDevice device;
    ComputeBuffer destination(4, 4, 256);
    const struct
    {
        // Treated as a set of bits: 2 or 4 allows the copy, and 256 neither allows nor prevents
        // it, as 256 | 2 and 256 alone show.
        int32_t type;
        bool copies;
    } cases[] = {{0, false}, {1, false}, {2, true}, {4, true}, {256 | 2, true}, {256, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ComputeBuffer source(4, 4, c.type);
        device.buffers.clear();
        ComputeBuffer::CopyCount(&source, &destination, 8);
        EXPECT_EQ(device.buffers.size(), c.copies ? 1u : 0u);
        if (c.copies)
        {
            EXPECT_EQ(device.buffers[0], "copy " + std::to_string(source.GetHandle()) + " " +
                                             std::to_string(destination.GetHandle()) + " 8");
        }
    }
    // Of a type that may be copied, so only the missing or released partner can stop the calls
    // below.
    ComputeBuffer counted(4, 4, 2);
    destination.Release();
    // Cleared after the release, so that its "destroy" entry does not hide an unwanted copy.
    device.buffers.clear();
    ComputeBuffer::CopyCount(&counted, nullptr, 0);
    ComputeBuffer::CopyCount(nullptr, &counted, 0);
    ComputeBuffer::CopyCount(&counted, &destination, 0);
    EXPECT_TRUE(device.buffers.empty());
}

TEST(ComputeBuffer, TheGlobalListReleasesAndRecreatesOldestFirst)
{
    ComputeRecordingDevice device;
    // Live buffers are counted relative to this value, so the test does not assume that the list
    // starts empty.
    const int before = ComputeBuffer::GetLiveCount();
    ComputeBuffer* first = new ComputeBuffer(1, 4, 0);
    ComputeBuffer* second = new ComputeBuffer(2, 8, 2);
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), before + 2);
    device.buffers.clear();
    // Releasing gives up the device buffers but keeps the objects in the list; otherwise
    // RecreateAll could not find them.
    ComputeBuffer::ReleaseAll();
    ComputeBuffer::RecreateAll();
    // Two destroys come first and then two creates, so entries 2 and 3 are the re-creations.
    ASSERT_EQ(device.buffers.size(), 4u);
    // The handle is read after the re-creation, so it is the new one.
    EXPECT_EQ(device.buffers[2], "create " + std::to_string(first->GetHandle()) + " 1x4 0");
    EXPECT_EQ(device.buffers[3], "create " + std::to_string(second->GetHandle()) + " 2x8 2");
    delete first;
    // Only destroying the object takes it off the list.
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), before + 1);
    delete second;
    EXPECT_EQ(ComputeBuffer::GetLiveCount(), before);
}
