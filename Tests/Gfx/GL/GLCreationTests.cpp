/*
 * Creates an OpenGL device in each creation mode, then checks the capabilities recorded from the
 * driver against limits and against each other. The first test makes and deletes devices beside
 * the shared one, so it ends by making the master context current again. The capability tests only
 * read the global caps and the extension list.
 */
#include "Gfx/GL/GLTestSupport.h"

#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GPUSupportCheck.h"
#include "Runtime/Gfx/GraphicsCaps.h"

TEST(GLDeviceCreation, EveryModeCreatesItsDeviceWithItsMessage)
{
    struct Case
    {
        uint32_t flags;
        const char* message; // null: nothing printed
        int32_t mode;        // 0 direct, 1 threaded client, 2 client without a worker thread
        int32_t presentMode;
    };
    // The direct flag wins over the threaded one: with both set the mode is 0 and no client
    // message is printed.
    const Case cases[] = {
        {kGfxCreateThreaded, "GfxDevice: creating device client; threaded=1", 1, 1},
        {0, "GfxDevice: creating device client; threaded=0", 2, 0},
        {kGfxCreateDirect, nullptr, 0, 0},
        {kGfxCreateDirect | kGfxCreateThreaded, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the client message of an earlier device cannot upset the
        // check that a direct device prints none.
        LogCapture log(LogCapture::kQuietConsole);
        GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, c.flags, 0, nullptr);
        // The device is dereferenced from here on, so a failed creation has to end the test.
        ASSERT_NE(device, nullptr) << c.flags;
        EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGL);
        EXPECT_TRUE(device->IsThreadable());
        EXPECT_TRUE(device->UsesViewportOriginBottomLeft());
        EXPECT_EQ(device->GetBackBufferDepthFormat(), 2);
        EXPECT_EQ(device->GetPresentMode(), c.presentMode) << c.flags;
        EXPECT_EQ(GetGfxDeviceMode(), c.mode) << c.flags;
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message)) << c.flags;
        else
            EXPECT_FALSE(log.Contains("GfxDevice: creating device client")) << c.flags;
        EXPECT_FALSE(log.Contains("using the direct device")) << c.flags;
        EXPECT_TRUE(log.Contains("OpenGL:"));
        // The caller owns the created device and deletes it with the same memory label as the
        // shared test device.
        KAVRA_DELETE(device, kMemGfxDevice);
    }
    // The mode is global, so it is set back to direct whichever case ran last.
    SetGfxDeviceMode(0);
    // Neither request yields a device: the result is null, and no OpenGL device is put in its
    // place.
    EXPECT_EQ(CreateDirectGfxDevice(1), nullptr);
    EXPECT_EQ(CreateGfxDevice(2, kGfxCreateDirect, 0, nullptr), nullptr);
    // The test device is current again for the tests that follow.
    ASSERT_TRUE(ActivateGraphicsContext(GetMasterGraphicsContext(), true, 0));
}

TEST(GLDeviceCreation, CapabilitiesComeFromTheDriver)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(caps.graphicsDeviceName.empty());
    EXPECT_FALSE(caps.graphicsDeviceVendor.empty());
    EXPECT_EQ(caps.driverText, caps.driverVersionText);
    // rfind with position 0 can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(caps.graphicsDeviceVersion.rfind("OpenGL ", 0), 0u) << caps.graphicsDeviceVersion;
    EXPECT_NE(caps.graphicsDeviceVersion.find(caps.driverVersionText), std::string::npos);
    EXPECT_GE(caps.glVersionNumber, 21);
    EXPECT_EQ(caps.graphicsMemorySize, 64.0f); // the setting's default: the driver does not tell
    EXPECT_GE(caps.maxTextureSize, 2048);
    EXPECT_EQ(caps.renderTextureSizeLimit, caps.maxTextureSize);
    EXPECT_GE(caps.cubemapSizeLimit, 512);
    EXPECT_EQ(caps.lightCountLimit, 8);
    // Numbers that depend on the driver are checked as ranges, not as exact values.
    EXPECT_GE(caps.maxTextureUnits, 1);
    EXPECT_LE(caps.maxTextureUnits, 16);
    EXPECT_GE(caps.maxTextureImageUnits, 8);
    EXPECT_LE(caps.maxTextureImageUnits, 16);
    EXPECT_LE(caps.maxTexCoordSets, 8);
    EXPECT_TRUE(caps.supportsRenderTextures);
    EXPECT_TRUE(caps.supportsGLSL);
    EXPECT_TRUE(caps.supportsTwoSidedStencil);
    EXPECT_TRUE(caps.supportsStencil);
    EXPECT_TRUE(caps.supportsFramebufferBlit);
    EXPECT_GE(caps.supportedRenderTargetCount, 1);
    EXPECT_LE(caps.supportedRenderTargetCount, 4);
    EXPECT_TRUE(caps.renderTextureFormatSupported[0]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[7]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[9]);
    EXPECT_FALSE(caps.renderTextureFormatSupported[8]);
    EXPECT_FALSE(caps.renderTextureFormatSupported[10]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[4]); // the framebuffer test of 565
    EXPECT_GE(caps.vpMaxAttribs, 1);
    EXPECT_LE(caps.vpMaxAttribs, 16);
    // Level 30 needs all four limits at once. With 1024 instructions, 512 texture and 512 ALU
    // instructions but only 31 temporaries, the level is 20.
    EXPECT_EQ(caps.graphicsShaderLevel,
              caps.fpMaxInstructions >= 1024 && caps.fpMaxTexInstructions >= 512 && caps.fpMaxAluInstructions >= 512 &&
                      caps.fpMaxTemporaries >= 32
                  ? 30
                  : 20);
    EXPECT_EQ(caps.npotRenderTextureSupport, caps.npotSupport);
    // A single sample is no anti-aliasing, so the flag must be set exactly when two or more
    // samples are possible.
    EXPECT_EQ(caps.maxAntiAliasingSamples >= 2, caps.supportsAntiAliasing);
    EXPECT_TRUE(caps.depthRTNeedsColourBuffer); // always on this device
    // glGetString returns unsigned bytes, hence the cast. This lookup searches the list it is
    // given, while HasGLExtension takes only a name.
    EXPECT_TRUE(FindGLExtension(reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS)), "GL_ARB_multitexture"));
    EXPECT_TRUE(HasGLExtension("GL_EXT_framebuffer_object"));
}

TEST(GLDeviceCreation, TheSoftwareRendererPassesTheGPURequirementCheck)
{
    // The extension lookup is passed as a function pointer, so the check asks about the current
    // driver through the same function as the test above.
    EXPECT_EQ("", CheckGPUSupported(GetGraphicsCaps(), kGfxRendererOpenGL, &HasGLExtension));
}
