#pragma once
// The one record of what the graphics hardware and driver can do, and the driver workarounds in
// force. The OpenGL probe fills it once when the device is created; every renderer reads it.
#include <string>

enum { kGraphicsCapsTextureFormatCount = 60, kGraphicsCapsRenderTextureFormatCount = 17 };

struct GraphicsCaps
{
    std::string graphicsDeviceName;    // renderer
    std::string graphicsDeviceVendor;
    std::string driverVersionText;     // the driver's version text as reported
    std::string graphicsDeviceVersion; // "OpenGL %d.%d [%s]"
    std::string driverText;

    int graphicsDeviceVendorID = 0;
    int graphicsDeviceID = 0;
    int graphicsShaderLevel = 20;
    float graphicsMemorySize = 16.0f; // MB
    int maxSwapInterval = 0;          // the largest vSync count honoured (none without a display)
    int lightCountLimit = 8;
    int maxAnisotropy = 1;
    int maxTextureImageUnits = 8;
    int maxTexCoordSets = 1;
    int maxTextureUnits = 1;
    int maxTextureSize = 256;
    int cubemapSizeLimit = 64;
    int renderTextureSizeLimit = 128;
    int supportedRenderTargetCount = 1;
    bool supportsAnisotropy = false;
    bool supportsLodBias = false;
    bool supportsAntiAliasing = false;
    bool supportsBlendSquare = false;
    bool supportsSeparateBlend = false;
    bool supportsBlendSubtract = false;
    bool supportsBlendMinMax = false;
    bool supportsDXT = false;
    bool supportsTimerQuery = false;
    bool supportsMipGenerationOnRenderTextures = false;
    bool textureFormatSupported[kGraphicsCapsTextureFormatCount] = {};
    bool renderTextureFormatSupported[kGraphicsCapsRenderTextureFormatCount] = {};
    bool supports3DTextures = false;
    int npotSupport = 0; // 0 none, 1 restricted, 2 full
    int npotRenderTextureSupport = 0;
    bool supportsSRGB = false;
    bool supportsRenderTextures = false;
    bool hasGrabPass = true; // grab passes may copy the screen
    bool supportsRenderToCubemap = false;
    bool supportsStencil = false;
    bool supportsPackedDepthStencil = false;
    bool supportsNativeDepthTexture = false;
    bool supportsDepthStencilRenderTexture = false;
    bool supportsShadowCompare = false;
    bool supportsTwoSidedStencil = false;
    bool supportsHalfFloatVertex = false;
    bool swapVertexColorRedBlue = false;
    bool supportsInstancing = false;     // the OpenGL device has neither
    bool supportsComputeShaders = false;
    bool disableSoftShadows = false;
    // Directional shadows are collected into a screen-space texture (the OpenGL device always does).
    bool collectsShadowsInScreenSpace = false;
    bool noNativeSpotShadows = false;
    // Shadow maps must be sampled with point filtering (clear on OpenGL).
    bool noBilinearShadowMaps = false;
    bool noStencilInDepthRT = false;
    bool oldSystemVersion = false;
    int glVersionNumber = 0; // major * 10 + minor
    int vpMaxAttribs = 0;
    int vpMaxInstructions = 0;
    int fpMaxInstructions = 0;
    int fpMaxTexInstructions = 0;
    int fpMaxAluInstructions = 0;
    int fpMaxTemporaries = 0;
    int maxAntiAliasingSamples = 0;
    bool supportsGLSL = false;
    bool supportsCombine3ATI = false;
    bool supportsCombine4NV = false;
    // Texture combiners that decode RGBM lightmaps (rgb x alpha x 8) in fixed-function passes; no
    // device of this player reports them yet.
    bool supportsRGBMCombiners = false;
    bool supportsMapBufferRange = false;
    bool supportsAppleFence = false;
    bool supportsAppleFlushBufferRange = false;
    bool supportsFramebufferBlit = false;
    // Driver workarounds.
    bool legacyNVProgramWorkaround = false;
    bool atiFragmentEnvParams = false;
    bool depthRTNeedsColourBuffer = false;
    bool depth16UsesDepth24 = false;
    bool packedDepthStencilFaulty = false;
    // Devices that cannot batch meshes whose passes read tangents (none of ours).
    bool noDynamicBatchingWithTangents = false;
    bool shadowCompareProbed = false;
    // Render textures: what the OpenGL device never offers, and drivers that get these wrong.
    bool supportsRenderToVolume = false;
    bool supportsMultisampleAutoResolve = false; // else multisampled colour gets a resolve surface
    bool buggyCubemapRenderTextureMips = false;
    bool buggyVolumeRenderTextureMips = false;
    bool buggyDepthSampling = false;
    // Completed after the probe by the device creation.
    bool supportsShadows = false;
    bool supportsDeferredLighting = false;
    // The deferred-lighting loop makes the camera depth texture itself (the OpenGL device).
    bool deferredLightingDepthTexture = false;
    // Passes without programs can run; a device without a fixed-function pipeline clears it (no
    // device of this player does). Shaders drop the passes it would need.
    bool hasFixedFunction = true;

    GraphicsCaps();
    // Back to the values before any probe.
    void Reset() { *this = GraphicsCaps(); }
};

// The process-wide record.
GraphicsCaps& GetGraphicsCaps();
