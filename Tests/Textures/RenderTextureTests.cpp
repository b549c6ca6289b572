// Render textures on a device that makes surface records: the settings and when they freeze, every
// check of Create with its message, the surfaces chosen, activation, grabs, the memory count, the
// stored formats from files, and the temporary pool's reuse and ageing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Keeps a record per surface and the targets, resolves, grabs and discards asked of it.
class SurfaceDevice : public GfxNullDevice
{
public:
    // One entry per surface request. Colour and depth share the struct, so format holds a colour
    // format code when color is true and a depth format code otherwise.
    struct Made
    {
        bool color;
        TextureID texture;
        int width, height, samples, dimension, format;
        uint32_t flags;
    };
    // The two back buffer surfaces are members, not heap objects. Their backBuffer flag is what
    // makes DestroyRenderSurface leave them alone and what tells SetRenderTargets to use the
    // screen size. The 640 by 480 set here is the size the activation test expects for the
    // viewport once the back buffer is bound again.
    SurfaceDevice()
    {
        m_Back[0].backBuffer = m_Back[0].colorSurface = true;
        m_Back[1].backBuffer = true;
        SetBackBufferColorSurface(SurfaceHandle(&m_Back[0]));
        SetBackBufferDepthSurface(SurfaceHandle(&m_Back[1]));
        m_Color = GetBackBufferColorSurface();
        m_Depth = GetBackBufferDepthSurface();
        SetCurrentTargetSize(640, 480);
    }
    // The request is recorded before the refusal check, so a refused surface still shows up in
    // made but adds nothing to live. A refusal is an empty handle, which is how a texture learns
    // that the device gave it nothing. A granted surface is a heap object that lasts until
    // DestroyRenderSurface gets its handle.
    SurfaceHandle Make(bool color, TextureID texture, int w, int h, int samples, int dimension, int format, uint32_t flags)
    {
        made.push_back(Made{color, texture, w, h, samples, dimension, format, flags});
        if ((color && refuseColor) || (!color && refuseDepth))
            return SurfaceHandle();
        RenderSurfaceBase* s = new RenderSurfaceBase();
        s->textureID = texture, s->width = w, s->height = h, s->samples = samples, s->flags = flags;
        s->colorSurface = color;
        ++live;
        return SurfaceHandle(s);
    }
    // The unnamed argument between samples and dimension is not recorded, so no test can check it
    // through made.
    SurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t,
                                           int32_t dimension, int32_t format, uint32_t flags) override
    {
        return Make(true, texture, width, height, samples, dimension, format, flags);
    }
    SurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t dimension, int32_t depthFormat, uint32_t flags) override
    {
        return Make(false, texture, width, height, samples, dimension, depthFormat, flags);
    }
    // Clearing the caller's handle after the delete makes a second call with the same handle
    // return early. A copy of the handle held elsewhere is not cleared and would dangle, so each
    // surface must be destroyed through one owner. live drops just for surfaces that were really
    // deleted.
    void DestroyRenderSurface(SurfaceHandle& s) override
    {
        if (s.object == nullptr || s.object->backBuffer)
            return;
        delete s.object;
        --live;
        s = SurfaceHandle();
    }
    // Returns true when the first colour target or the depth target differs from what is bound.
    // The count and the last two arguments are ignored, so changing those alone reports no change.
    // colors[0] must be a valid handle because its object is read to pick the target size, which
    // is the surface's full width and height.
    bool SetRenderTargets(int32_t count, const SurfaceHandle* colors, SurfaceHandle depth, int32_t, int32_t) override
    {
        const bool same = colors[0] == m_Color && depth == m_Depth;
        m_Color = colors[0];
        m_Depth = depth;
        if (m_Color.object->backBuffer)
            SetCurrentTargetSize(640, 480);
        else
            SetCurrentTargetSize(m_Color.object->width, m_Color.object->height);
        return !same;
    }
    // One colour target is tracked, so every index other than 0 gives an empty handle.
    SurfaceHandle GetActiveRenderColorSurface(int32_t index) override { return index == 0 ? m_Color : SurfaceHandle(); }
    SurfaceHandle GetActiveRenderDepthSurface() override { return m_Depth; }
    // Just the pair of handles is kept and no pixels move, so the tests can check direction: first
    // is the source, second the destination.
    void ResolveColorSurface(SurfaceHandle source, SurfaceHandle destination) override
    {
        resolves.push_back({source, destination});
    }
    // Stores the rectangle exactly as it arrives, so any clipping a test sees was done by the
    // texture before the call. The depth handle is dropped.
    void GrabPixelsToSurface(SurfaceHandle color, SurfaceHandle, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        grabs.push_back({color, {x, y, w, h}});
    }
    // Empty handles are not counted, so the total is the number of real surfaces discarded. The
    // handle itself stays valid and the surface stays alive.
    void DiscardContents(SurfaceHandle& s) override
    {
        if (s.IsValid())
            ++discards;
    }

    // Grows for the whole test in request order and is not cleared by the device. A test that
    // reads made[0] must either clear the list first or be sure that nothing was created before.
    std::vector<Made> made;
    std::vector<std::pair<SurfaceHandle, SurfaceHandle>> resolves;
    std::vector<std::pair<SurfaceHandle, std::vector<int>>> grabs;
    int discards = 0;
    // Surfaces granted minus surfaces deleted. TearDown expects 0, which catches a texture that
    // dies without giving back its surfaces.
    int live = 0;
    bool refuseColor = false, refuseDepth = false;

private:
    // Index 0 is the colour surface and index 1 the depth surface of the back buffer.
    RenderSurfaceBase m_Back[2];
    SurfaceHandle m_Color, m_Depth;
};

// Shared base of the texture and pool tests. It swaps in the recording device and a known set of
// capabilities, both of which are global state, and puts the capabilities back afterwards.
class RenderTextureTest : public ::testing::Test
{
protected:
    // The pool fixture inherits this, so the test framework runs it once for each of the two
    // suites. The check keeps the class from being registered twice in one process, and the bit
    // sets are built after the registration so that they include the new class.
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_RenderTexture))
        {
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    // The capabilities are saved before ResetCaps overwrites them, because TearDown restores this
    // copy.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ResetCaps();
        SetGfxDevice(&m_Device);
    }
    // A device that offers what the checks ask about.
    static void ResetCaps()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsRenderTextures = true;
        // Sides above 2048 are over the limit unless a test raises it; the size rows of the Create
        // table are written against this number.
        caps.renderTextureSizeLimit = 2048;
        // This sets every entry the table has, but the table is shorter than the list of format
        // codes. Codes 19 and 20 therefore still count as unsupported in the tests below.
        for (bool& f : caps.renderTextureFormatSupported)
            f = true;
        caps.npotRenderTextureSupport = 2;
        caps.supportsRenderToCubemap = true;
        caps.supports3DTextures = true;
        // Off by default, unlike most of the other features here, so a volume texture fails unless
        // its row turns this on.
        caps.supportsRenderToVolume = false;
        caps.supportsMipGenerationOnRenderTextures = true;
        caps.supportsAntiAliasing = true;
        caps.supportsMultisampleAutoResolve = false;
        caps.supportsNativeDepthTexture = true;
        caps.supportsShadowCompare = true;
        caps.supportsStencil = true;
        caps.buggyDepthSampling = false;
    }
    // The order matters. The active texture is unbound first, since releasing it while active logs
    // an error. Then the textures are deleted while the device is still installed to take back
    // their surfaces, and after that the leak checks run. The capabilities come last, so the
    // deletion still sees the ones the test used.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        for (int32_t id : m_Textures)
            if (Object* t = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(t);
        EXPECT_EQ(m_Device.live, 0);
        EXPECT_EQ(m_Device.GetRenderTextureBytes(), 0);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Follows the steps of making an object in code: allocate with an instance ID, Reset, set the
    // size, then PostLoad. PostLoad thus sees just the size; anything a test sets afterwards is
    // not clamped until PostLoad runs again. No surface is made here. The fixture deletes the
    // texture in TearDown.
    RenderTexture* New(int width = 256, int height = 256)
    {
        RenderTexture* t = static_cast<RenderTexture*>(
            Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        t->Reset();
        t->SetWidth(width);
        t->SetHeight(height);
        t->PostLoad(kPostLoadCreated);
        m_Textures.push_back(t->GetInstanceID());
        return t;
    }
    const SurfaceDevice::Made* MadeFor(TextureID texture, bool color)
    {
        for (const SurfaceDevice::Made& m : m_Device.made)
            if (m.color == color && m.texture == texture)
                return &m;
        return nullptr;
    }

    SurfaceDevice m_Device;
    GraphicsCaps m_SavedCaps;
    // Instance IDs rather than pointers, because some tests delete a texture themselves. TearDown
    // looks each ID up without loading and skips those that are gone.
    std::vector<int32_t> m_Textures;
};

// Allocates directly instead of calling New, because New also runs Reset and PostLoad and sets a
// size. The values checked here are thus the ones the object starts with.
TEST_F(RenderTextureTest, NewTextureHasTheDefaultsAndIsNotCreated)
{
    RenderTexture* t = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    m_Textures.push_back(t->GetInstanceID());
    EXPECT_EQ(t->GetWidth(), 256);
    EXPECT_EQ(t->GetHeight(), 256);
    EXPECT_EQ(t->GetTextureDimension(), kTexDimension2D);
    EXPECT_EQ(t->GetColorFormat(), 0);
    EXPECT_EQ(t->GetDepthFormat(), 2);
    EXPECT_EQ(t->GetAntiAliasing(), 1);
    EXPECT_EQ(t->GetWrapMode(), 1);
    EXPECT_TRUE(t->GetGenerateMips());
    EXPECT_FALSE(t->IsCreated());
    // The second texture ID exists before Create and differs from the main one. The surface table
    // below relies on this to tell which of the two a depth surface was made on.
    EXPECT_NE(t->GetSecondaryTextureID(), 0);
    EXPECT_NE(t->GetSecondaryTextureID(), t->GetTextureID());
    // Making the object asks the device for nothing; surfaces come with Create.
    EXPECT_TRUE(m_Device.made.empty());
}

// Each check of Create in its order, with the size the texture reports afterwards.
TEST_F(RenderTextureTest, CreateChecksTable)
{
    // An empty caps or setup function means that the row changes nothing there. Width and height
    // are what the getters report after Create, not what was asked for.
    struct Case
    {
        const char* name;
        std::function<void(GraphicsCaps&)> caps;
        std::function<void(RenderTexture&)> setup;
        const char* message; // null: created
        int width, height;
    };
    // A power-of-two size over the limit is halved side by side: with a limit of 4, a width of 64
    // goes 32, 16, 8, 4 while a height of 8 goes to 4 in one step. 3000 is not a power of two, so
    // it is refused and stays 3000. The mismatched cube gets as far as Create because its height
    // is set after PostLoad, which would have corrected it.
    const Case cases[] = {
        {"plain", nullptr, nullptr, nullptr, 256, 256},
        {"zero width", nullptr, [](RenderTexture& t) { t.SetWidth(0); },
         "RenderTexture.Create failed: width & height must be larger than 0", 0, 256},
        {"cube size set after load", nullptr,
         [](RenderTexture& t) { t.SetDimension(kTexDimensionCube); t.SetHeight(128); },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height", 256, 128},
        {"halved to the limit", nullptr, [](RenderTexture& t) { t.SetWidth(4096); t.SetHeight(4096); }, nullptr, 2048,
         2048},
        {"halved sides independently", [](GraphicsCaps& c) { c.renderTextureSizeLimit = 4; },
         [](RenderTexture& t) { t.SetWidth(64); t.SetHeight(8); }, nullptr, 4, 4},
        {"too large and not a power of two", nullptr, [](RenderTexture& t) { t.SetWidth(3000); t.SetHeight(3000); },
         "RenderTexture.Create failed: requested size is too large.", 3000, 3000},
        {"limit below 4", [](GraphicsCaps& c) { c.renderTextureSizeLimit = 2; }, nullptr,
         "RenderTexture.Create failed: maxRenderTextureSize is too small", 256, 256},
        {"format unsupported", [](GraphicsCaps& c) { c.renderTextureFormatSupported[2] = false; },
         [](RenderTexture& t) { t.SetColorFormat(2); }, "RenderTexture.Create failed: format unsupported.", 256, 256},
        {"format beyond the device's table", nullptr, [](RenderTexture& t) { t.SetColorFormat(19); },
         "RenderTexture.Create failed: format unsupported.", 256, 256},
        {"npot without support", [](GraphicsCaps& c) { c.npotRenderTextureSupport = 0; },
         [](RenderTexture& t) { t.SetWidth(100); t.SetHeight(60); },
         "RenderTexture.Create failed: non-power-of-two sizes not supported.", 100, 60},
        {"npot with support", nullptr, [](RenderTexture& t) { t.SetWidth(100); t.SetHeight(60); }, nullptr, 100, 60},
        {"cube without cube targets", [](GraphicsCaps& c) { c.supportsRenderToCubemap = false; },
         [](RenderTexture& t) { t.SetDimension(kTexDimensionCube); }, "RenderTexture.Create failed: cubemap not supported.",
         256, 256},
        {"depth-format cube", nullptr, [](RenderTexture& t) { t.SetDimension(kTexDimensionCube); t.SetColorFormat(1); },
         "RenderTexture.Create failed: cubemap not supported.", 256, 256},
        {"cube", nullptr, [](RenderTexture& t) { t.SetDimension(kTexDimensionCube); }, nullptr, 256, 256},
        {"volume without volume targets", nullptr, [](RenderTexture& t) { t.SetDimension(kTexDimension3D); },
         "RenderTexture.Create failed: volume texture not supported.", 256, 256},
        {"volume", [](GraphicsCaps& c) { c.supportsRenderToVolume = true; },
         [](RenderTexture& t) { t.SetDimension(kTexDimension3D); t.SetVolumeDepth(4); }, nullptr, 256, 256},
        {"device gives no surface", nullptr, nullptr, "RenderTexture.Create failed", 256, 256},
    };
    // Each row gets its own texture and starts from the default capabilities, so rows can be added
    // or reordered freely.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.caps)
            c.caps(GetGraphicsCaps());
        // The refusal belongs to the device, which neither callback can reach, so this row is
        // picked out by its name. Renaming the row without changing this line would turn the
        // refusal off.
        const bool refuse = std::string(c.name) == "device gives no surface";
        m_Device.refuseColor = m_Device.refuseDepth = refuse;
        RenderTexture* t = New();
        if (c.setup)
            c.setup(*t);
        // Opened after the setup, so that what is compared is the output of Create alone: exactly
        // one message on failure and none on success.
        LogCapture log(LogCapture::kQuietConsole);
        const bool created = t->Create();
        EXPECT_EQ(created, c.message == nullptr);
        EXPECT_EQ(t->IsCreated(), created);
        if (c.message != nullptr)
            EXPECT_EQ(log.Texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(log.Texts().empty()) << log.Text();
        // Halving is written back to the texture, while a failed check leaves the requested size
        // in place.
        EXPECT_EQ(t->GetWidth(), c.width);
        EXPECT_EQ(t->GetHeight(), c.height);
        // The device's byte count must match the texture's own estimate once created. On a failure
        // it must be 0, also when all checks passed and the device then gave no surface.
        EXPECT_EQ(m_Device.GetRenderTextureBytes(), created ? t->GetRuntimeMemorySize() : 0);
        // Called for failed rows too, where it must not take bytes off the count that were never
        // added.
        t->Release();
        EXPECT_EQ(m_Device.GetRenderTextureBytes(), 0);
        // Undoes the row's capability changes so that they don't leak into the next row.
        ResetCaps();
    }
}

// Two separate switches turn render textures off: the device capability and the class-wide
// setting. Either one makes Create and EnsureCreated fail without a log entry, unlike the checks
// in the table above.
TEST_F(RenderTextureTest, UnavailableRenderTexturesFailSilently)
{
    for (int way = 0; way < 2; ++way)
    {
        RenderTexture* t = New();
        if (way == 0)
            GetGraphicsCaps().supportsRenderTextures = false;
        else
            RenderTexture::SetEnabled(false);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(t->Create());
        EXPECT_EQ(t->EnsureCreated(), nullptr);
        EXPECT_TRUE(log.Texts().empty());
        // Holds in both passes because the failure comes before any surface is requested.
        EXPECT_TRUE(m_Device.made.empty());
        // Both switches are restored on every pass, so the second pass tests its own switch alone.
        // The enabled state belongs to the class and would otherwise carry over into later tests.
        RenderTexture::SetEnabled(true);
        GetGraphicsCaps().supportsRenderTextures = true;
    }
}

// Which textures the surfaces are made on, with their samples and flags.
TEST_F(RenderTextureTest, SurfaceChoiceTable)
{
    // kNone stands for a surface requested with texture ID 0, that is, one that no texture can
    // read. The other two are the texture's own ID and its secondary ID.
    enum Tex { kNone, kOwn, kSecondary };
    struct Case
    {
        const char* name;
        std::function<void(GraphicsCaps&)> caps;
        std::function<void(RenderTexture&)> setup;
        Tex color; int colorSamples; uint32_t colorFlags;
        bool resolve;
        Tex depth; uint32_t depthFlags;
        bool depthSampled;
    };
    // With separate resolve, the 4-sample colour surface has no texture and a 1-sample resolve
    // surface takes the texture's own ID; with auto resolve the colour surface takes it directly.
    // For colour formats 1 and 3 the roles swap: the depth surface gets the own ID and colour gets
    // none. Without anti-aliasing support the request for 4 samples falls back to 1. The mipmapped
    // row with a width of 100 expects exactly the values of the plain row.
    const Case cases[] = {
        {"plain", nullptr, nullptr, kOwn, 1, 0x80, false, kSecondary, 0, true},
        {"no depth", nullptr, [](RenderTexture& t) { t.SetDepthFormat(0); }, kOwn, 1, 0x80, false, kNone, 0, false},
        {"msaa 4, separate resolve", nullptr, [](RenderTexture& t) { t.SetAntiAliasing(4); }, kNone, 4, 0x80, true,
         kNone, 0, false},
        {"msaa 4, auto resolve", [](GraphicsCaps& c) { c.supportsMultisampleAutoResolve = true; },
         [](RenderTexture& t) { t.SetAntiAliasing(4); }, kOwn, 4, 0x80, false, kNone, 0, false},
        {"msaa without device support", [](GraphicsCaps& c) { c.supportsAntiAliasing = false; },
         [](RenderTexture& t) { t.SetAntiAliasing(4); }, kOwn, 1, 0x80, false, kSecondary, 0, true},
        {"depth sampling broken", [](GraphicsCaps& c) { c.buggyDepthSampling = true; }, nullptr, kOwn, 1, 0x80, false,
         kNone, 0, false},
        {"native depth", nullptr, [](RenderTexture& t) { t.SetColorFormat(1); }, kNone, 1, 0xC0, false, kOwn, 0, false},
        {"native shadow map", nullptr, [](RenderTexture& t) { t.SetColorFormat(3); }, kNone, 1, 0xC0, false, kOwn, 0x08,
         false},
        {"depth option", nullptr, [](RenderTexture& t) { t.SetDepthOption(true); }, kOwn, 1, 0x80, false, kSecondary,
         0x20, true},
        {"mipmapped, manual mips, random write",  nullptr,
         [](RenderTexture& t) { t.SetDepthFormat(0); t.SetMipMap(true); t.SetGenerateMips(false); t.SetEnableRandomWrite(true); },
         kOwn, 1, 0x12, false, kNone, 0, false},
        {"mipmapped npot", nullptr, [](RenderTexture& t) { t.SetWidth(100); t.SetMipMap(true); }, kOwn, 1, 0x80, false,
         kSecondary, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.caps)
            c.caps(GetGraphicsCaps());
        RenderTexture* t = New();
        if (c.setup)
            c.setup(*t);
        // Rows share one device, and the checks below read made by position, so the records of
        // earlier rows must go.
        m_Device.made.clear();
        ASSERT_TRUE(t->Create());
        // Maps the row's choice to this texture's real ID, which is not known until the texture
        // exists.
        auto id = [&](Tex which) {
            return which == kOwn ? t->GetTextureID() : which == kSecondary ? t->GetSecondaryTextureID() : 0;
        };
        // The request order is colour, then resolve if there is one, then depth. A depth surface
        // is requested even when the depth format is 0, which is why the count never falls below
        // 2.
        ASSERT_EQ(m_Device.made.size(), c.resolve ? 3u : 2u);
        const SurfaceDevice::Made& color = m_Device.made[0];
        EXPECT_TRUE(color.color);
        EXPECT_EQ(color.texture, id(c.color));
        EXPECT_EQ(color.samples, c.colorSamples);
        EXPECT_EQ(color.flags, c.colorFlags);
        EXPECT_EQ(t->GetResolveSurface().IsValid(), c.resolve);
        if (c.resolve)
        {
            // The resolve surface is what gets sampled, so it sits on the texture's own ID and has
            // a single sample whatever the anti-aliasing.
            EXPECT_EQ(m_Device.made[1].texture, t->GetTextureID());
            EXPECT_EQ(m_Device.made[1].samples, 1);
        }
        // Depth is the last request with or without a resolve surface, so back() finds it in
        // either case.
        const SurfaceDevice::Made& depth = m_Device.made.back();
        EXPECT_FALSE(depth.color);
        EXPECT_EQ(depth.texture, id(c.depth));
        EXPECT_EQ(depth.flags, c.depthFlags);
        EXPECT_EQ(t->IsDepthSampled(), c.depthSampled);
        t->Release();
        ResetCaps();
    }
}

// Colour format 0 and depth format 2 both take 4 bytes a pixel here, so a 256 by 256 texture is
// 262144 for each, 524288 together. Mipmaps enlarge the colour part alone: 349525 + 262144 =
// 611669. A cube has six colour faces but one depth surface: 7 * 262144 = 1835008. Anti-aliasing
// multiplies the whole sum.
TEST_F(RenderTextureTest, MemorySizes)
{
    RenderTexture* t = New();
    EXPECT_EQ(t->GetRuntimeMemorySize(), 524288);
    EXPECT_EQ(EstimateRenderTextureMemorySize(256, 256, 1, 0, 2, kTexDimension2D, false), 524288);
    t->SetMipMap(true);
    EXPECT_EQ(t->GetRuntimeMemorySize(), 611669);
    RenderTexture* cube = New();
    cube->SetDimension(kTexDimensionCube);
    EXPECT_EQ(cube->GetRuntimeMemorySize(), 1835008);
    RenderTexture* msaa = New();
    msaa->SetAntiAliasing(4);
    EXPECT_EQ(msaa->GetRuntimeMemorySize(), 4 * 524288);

    ASSERT_TRUE(t->Create());
    ASSERT_TRUE(cube->Create());
    EXPECT_EQ(m_Device.GetRenderTextureBytes(), 611669 + 1835008);
    // The texture remembers how much it added to the device's count, which lets it take back the
    // same amount later.
    EXPECT_EQ(t->GetAccountedBytes(), 611669);
    // Releasing one texture takes off its own share and leaves the other's 611669.
    cube->Release();
    EXPECT_EQ(m_Device.GetRenderTextureBytes(), 611669);
    // Deleting a texture that is still created gives its bytes back as well. Its ID stays in
    // m_Textures, where TearDown finds no object for it.
    DeleteObjectInternal(t);
    EXPECT_EQ(m_Device.GetRenderTextureBytes(), 0);
    // Sizes from files saturate rather than overflow.
    EXPECT_EQ(EstimateRenderTextureMemorySize(INT32_MAX, INT32_MAX, INT32_MAX, 11, 2, kTexDimension3D, true), INT32_MAX);
    // A negative side gives 0 rather than a negative size that would lower the device's count.
    EXPECT_EQ(EstimateRenderTextureMemorySize(-4, 64, 1, 0, 2, kTexDimension2D, false), 0);
    // Each side is 2^30, so colour alone is 2^62 bytes and colour plus depth 2^63, one more than a
    // signed 64-bit value holds, even before the factor of 8. The estimate must therefore saturate
    // along the way and not just when it is narrowed to 32 bits.
    RenderTexture* huge = New(1 << 30, 1 << 30);
    huge->SetAntiAliasing(8);
    EXPECT_EQ(huge->GetRuntimeMemorySize(), INT32_MAX);

    // A 16384 cube map with depth and 8x anti-aliasing: its true size, and no surfaces for it.
    RenderTexture* giant = New(16384, 16384);
    giant->SetDimension(kTexDimensionCube);
    giant->SetAntiAliasing(8);
    // 16384 * 16384 * 4 is 2^30, which fits 32 bits, but the total of 7 * 2^30 * 8 does not: it is
    // 60129542144. GetMemorySizeBytes reports this full value, where GetRuntimeMemorySize stops at
    // INT32_MAX.
    const int64_t side = 16384LL * 16384LL * 4;
    EXPECT_EQ(giant->GetMemorySizeBytes(), (side * 6 + side) * 8);
    // Raises the side limit to the texture's own size, so it is neither halved nor refused for its
    // sides. The refusal that follows comes from the total size.
    GetGraphicsCaps().renderTextureSizeLimit = 16384;
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(giant->Create());
        EXPECT_FALSE(giant->IsCreated());
        EXPECT_NE(log.Text().find("RenderTexture.Create failed: requested size is too large"), std::string::npos)
            << log.Text();
    }
    EXPECT_EQ(m_Device.GetRenderTextureBytes(), 0);
    // The refused texture keeps its size; it is not shrunk until it fits.
    EXPECT_EQ(giant->GetWidth(), 16384);
    ResetCaps();
    // Bit counts round up to the next format: 16 gives format 1, but 17 already needs format 2,
    // which reports 24 bits on the way back.
    EXPECT_EQ(DepthBitsToFormat(0), 0);
    EXPECT_EQ(DepthBitsToFormat(16), 1);
    EXPECT_EQ(DepthBitsToFormat(17), 2);
    EXPECT_EQ(DepthFormatToBits(2), 24);
}

// Before creation a setter refuses just values that are invalid in themselves; once surfaces exist
// it refuses changes of their layout, since the surfaces would no longer match the settings. Each
// refusal logs one message and keeps the old value.
TEST_F(RenderTextureTest, SettingsFreezeOnceCreated)
{
    RenderTexture* t = New();
    {
        LogCapture log(LogCapture::kQuietConsole);
        t->SetAntiAliasing(3);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Invalid antiAliasing value (must be 1, 2, 4 or 8)"});
        EXPECT_EQ(t->GetAntiAliasing(), 1);
    }
    // The two default codes are resolved when they are set, so the getter returns a concrete
    // format: 0 for the plain default and 9 for the HDR one.
    t->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(t->GetColorFormat(), 0);
    t->SetColorFormat(kRTFormatDefaultHDR);
    EXPECT_EQ(t->GetColorFormat(), 9);
    t->SetColorFormat(0);
    t->SetMipMap(true);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Refused because the texture is mipmapped and still has its default depth buffer. The
        // surface table above turns depth off first, which is why the same call works there.
        t->SetGenerateMips(false);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Mipmapped RenderTextures with manual mip generation can't have depth buffer"});
        EXPECT_TRUE(t->GetGenerateMips());
    }
    // Mipmaps go off again before creation, so that SetMipMap(true) in the table is a real change
    // and SetMipMap(false) in the last row is none.
    t->SetMipMap(false);
    ASSERT_TRUE(t->Create());

    struct Refusal { const char* message; std::function<void(RenderTexture&)> set; };
    // Width and colour format are reported even when the value is the one already set, as
    // SetWidth(256) and SetColorFormat(0) show. Anti-aliasing, dimension, volume depth and
    // mipmapping compare first, so the last row sets their current values without a message.
    const Refusal refusals[] = {
        {"Resizing of render texture that is loaded not supported!", [](RenderTexture& r) { r.SetWidth(256); }},
        {"Resizing of render texture that is loaded not supported!", [](RenderTexture& r) { r.SetHeight(128); }},
        {"Changing format of render texture that is loaded not supported!", [](RenderTexture& r) { r.SetColorFormat(0); }},
        {"Setting depth of render texture that is loaded not supported!", [](RenderTexture& r) { r.SetDepthFormat(1); }},
        {"Setting anti-aliasing of already created render texture is not supported!", [](RenderTexture& r) { r.SetAntiAliasing(2); }},
        {"Setting volume depth of already created render texture is not supported!", [](RenderTexture& r) { r.SetVolumeDepth(2); }},
        {"Setting dimension of already created render texture is not supported!", [](RenderTexture& r) { r.SetDimension(4); }},
        {"Setting mipmap mode of render texture that is loaded not supported!", [](RenderTexture& r) { r.SetMipMap(true); }},
        {"Can't change mipmap generation of already created RenderTexture", [](RenderTexture& r) { r.SetGenerateMips(false); }},
        {"Changing srgb mode of render texture that is loaded not supported!", [](RenderTexture& r) { r.SetSRGBReadWrite(false); }},
        {"Can't change random write mode of already created render texture!", [](RenderTexture& r) { r.SetEnableRandomWrite(true); }},
        {nullptr, [](RenderTexture& r) { r.SetAntiAliasing(1); r.SetDimension(2); r.SetVolumeDepth(1); r.SetMipMap(false); }},
    };
    for (const Refusal& r : refusals)
    {
        // A new capture for each row, so each comparison sees one setter's output.
        LogCapture log(LogCapture::kQuietConsole);
        r.set(*t);
        if (r.message != nullptr)
            EXPECT_EQ(log.Texts(), std::vector<std::string>{r.message});
        else
            EXPECT_TRUE(log.Texts().empty());
    }
    // The refused calls asked for a height of 128, a depth format of 1 and another dimension; none
    // of them may have stuck.
    EXPECT_EQ(t->GetWidth(), 256);
    EXPECT_EQ(t->GetHeight(), 256);
    EXPECT_EQ(t->GetDepthFormat(), 2);
    EXPECT_EQ(t->GetTextureDimension(), kTexDimension2D);
    // Release lifts the freeze: the same setter that was refused above now works, and the texel
    // size follows the new width.
    t->Release();
    t->SetWidth(128);
    EXPECT_EQ(t->GetWidth(), 128);
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 128.0f);
}

TEST_F(RenderTextureTest, PostLoadClampsAndLoadedAntiAliasingThreeIsKept)
{
    // The dimension is set after New, so it takes a second PostLoad to see the cube. It makes the
    // height follow the width: 256 by 128 becomes 256 by 256.
    RenderTexture* cube = New(256, 128);
    cube->SetDimension(kTexDimensionCube);
    cube->PostLoad(kPostLoadCreated);
    EXPECT_EQ(cube->GetHeight(), 256);

    // Wrap mode 0 is not kept for a size that is not a power of two; PostLoad changes it to 1,
    // here because of the width of 100.
    RenderTexture* npot = New(100, 64);
    npot->SetWrapMode(0);
    npot->PostLoad(kPostLoadCreated);
    EXPECT_EQ(npot->GetWrapMode(), 1);

    // A stored antiAliasing of 3 passes PostLoad and creation.
    RenderTexture* t = New();
    // SetAntiAliasing rejects 3, so the value has to get in by way of stored data: write the
    // texture out, change the bytes, read them back.
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter memory(bytes);
        DirectWriter writer(0);
        writer.GetCachedWriter().StartWriting(memory);
        t->TransferEntry(writer);
        writer.GetCachedWriter().FinishWriting();
    }
    // The empty name takes 4 bytes for its length, then come width at 4 and height at 8, which
    // puts antiAliasing at byte 12.
    int32_t three = 3;
    std::memcpy(bytes.data() + 12, &three, 4);
    {
        MemoryCacheReader source(bytes);
        DirectReader reader(0);
        reader.GetCachedReader().StartReading(source, 0, bytes.size());
        t->TransferEntry(reader);
        reader.GetCachedReader().FinishReading();
    }
    t->PostLoad(kPostLoadReadOnMainThread);
    EXPECT_EQ(t->GetAntiAliasing(), 3);
    ASSERT_TRUE(t->Create());
    // made[0] belongs to this texture because the other two in the test are never created. The 3
    // reaches the device as it is, without being rounded to a valid count.
    EXPECT_EQ(m_Device.made[0].samples, 3);
}

// The stored colour and depth formats index tables of 21 and 3 entries: a file's code outside them
// is refused at load and the texture cannot be created until a valid one is set.
TEST_F(RenderTextureTest, StoredFormatCodesOutOfRangeAreRefused)
{
    // createMessage: null when the texture is created afterwards.
    struct Case { int32_t color, depth; bool valid; const char* createMessage; };
    const char* const kInvalid = "RenderTexture.Create failed: the stored format is invalid";
    // The valid flag is about the stored code and createMessage about Create. They differ for code
    // 20, which is the last of the 21 entries and loads without complaint, but is refused later by
    // the device check. The rows cover one past the end, negative and very large codes, and both
    // fields bad at once.
    const Case cases[] = {
        {16, 0, true, nullptr}, {0, 2, true, nullptr},
        // In the table, but the device renders none of the last codes.
        {20, 1, true, "RenderTexture.Create failed: format unsupported."},
        {21, 2, false, kInvalid}, {-1, 2, false, kInvalid}, {0x7fffffff, 1, false, kInvalid},
        {0, 3, false, kInvalid}, {0, -5, false, kInvalid}, {99, 99, false, kInvalid},
    };
    for (const Case& c : cases)
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.color) + "/" + std::to_string(c.depth) + (swapped ? " swapped" : ""));
            // The side of 64 is also a marker: it is looked for in the written bytes to confirm
            // the layout.
            RenderTexture* t = New(64, 64);
            dynamic_array<uint8_t> bytes;
            {
                MemoryCacheWriter memory(bytes);
                DirectWriter writer(0);
                writer.GetCachedWriter().StartWriting(memory);
                t->TransferEntry(writer);
                writer.GetCachedWriter().FinishWriting();
            }
            // "m_Name" (empty), then width, height, antiAliasing, depth format, colour format.
            int32_t stored[5];
            // Checks the field order before anything is overwritten. The array starts at byte 4,
            // so stored[3] is byte 16 and stored[4] byte 20, the two places changed below. If the
            // stored layout ever changes, the test stops here instead of damaging some other
            // field.
            std::memcpy(stored, bytes.data() + 4, sizeof(stored));
            ASSERT_EQ(stored[0], 64);
            ASSERT_EQ(stored[3], 2);
            ASSERT_EQ(stored[4], 0);
            // The codes go in using the machine's own byte order; for a swapped file they are then
            // turned round together with the other words. That step also covers the name's length
            // at byte 0 and leaves out bytes 24 to 27, which are not reversed.
            std::memcpy(bytes.data() + 16, &c.depth, 4);
            std::memcpy(bytes.data() + 20, &c.color, 4);
            // The five ints and the four sampler words are swapped in a byte-swapped file.
            if (swapped)
                for (size_t word : {0, 4, 8, 12, 16, 20, 28, 32, 36, 40})
                    std::reverse(bytes.data() + word, bytes.data() + word + 4);
            // Opened before the read, because a bad code is reported during loading and not just
            // by Create.
            LogCapture log(LogCapture::kQuietConsole);
            MemoryCacheReader source(bytes);
            // Generic so that both reader types go through the same steps. They are separate
            // classes, so the choice between them is made at compile time inside each branch.
            auto read = [&](auto& reader) {
                reader.GetCachedReader().StartReading(source, 0, bytes.size());
                t->TransferEntry(reader);
                reader.GetCachedReader().FinishReading();
            };
            if (swapped)
            {
                DirectReaderSwapped reader(0);
                read(reader);
            }
            else
            {
                DirectReader reader(0);
                read(reader);
            }
            t->PostLoad(kPostLoadReadOnMainThread);
            // The texture has to remember that the stored code was bad, since the getters no
            // longer show it.
            EXPECT_EQ(t->HasInvalidStoredFormat(), !c.valid);
            EXPECT_EQ(log.Texts(LogType::Error).empty(), c.valid) << log.Text();
            // Even after a bad load the getters stay inside the tables, because these values are
            // used as indexes. The size estimate on the next lines is one such use.
            EXPECT_GE(t->GetColorFormat(), 0);
            EXPECT_LT(t->GetColorFormat(), kRTFormatCount);
            EXPECT_GE(t->GetDepthFormat(), 0);
            EXPECT_LT(t->GetDepthFormat(), kRTDepthFormatCount);
            EXPECT_GE(t->GetRuntimeMemorySize(), 0);
            // The sampler words lie after the format codes, so correct values here show that a
            // refused code does not throw the rest of the read out of step.
            EXPECT_EQ(t->GetFilterMode(), 1);
            EXPECT_EQ(t->GetWrapMode(), 1);
            const bool created = t->Create();
            EXPECT_EQ(created, c.createMessage == nullptr);
            if (c.createMessage != nullptr)
            {
                // Compares the last message alone, because for a bad code the loading error is
                // already in the log.
                EXPECT_EQ(log.Texts().back(), c.createMessage);
            }
            if (!c.valid)
            {
                // SetActive may return either value here, as falling back to the back buffer can
                // itself count as a change. What must not happen is that the texture ends up
                // active.
                EXPECT_FALSE(RenderTexture::SetActive(t) && RenderTexture::GetActive() == t);
                EXPECT_EQ(RenderTexture::GetActive(), nullptr);
                // A valid format set by code makes it creatable again.
                t->SetColorFormat(0);
                // Both formats are set because a row may have spoiled either one or both.
                t->SetDepthFormat(2);
                EXPECT_TRUE(t->Create());
            }
            RenderTexture::SetActive(nullptr);
            t->Release();
        }
}

TEST_F(RenderTextureTest, ActivationViewportAndRelease)
{
    RenderTexture* t = New(128, 64);
    // Gives the texture a level 1 to bind; without mipmaps there would be just the full size.
    t->SetMipMap(true);
    // The texture has no surfaces yet, so SetActive has to create them before it can bind.
    EXPECT_TRUE(RenderTexture::SetActive(t, 1));
    EXPECT_TRUE(t->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), t);
    // Level 1 halves both sides, so 128 by 64 gives a viewport of 64 by 32.
    EXPECT_EQ(m_Device.GetViewport(), RectInt(0, 0, 64, 32));
    m_Device.SetViewport(1, 2, 3, 4);
    // Binding the same texture and level again changes nothing and returns false. It must also
    // leave a viewport the caller has set in the meantime, which the odd rectangle makes visible.
    EXPECT_FALSE(RenderTexture::SetActive(t, 1));
    EXPECT_EQ(m_Device.GetViewport(), RectInt(1, 2, 3, 4));

    // Back to the back buffer: the viewport covers the screen.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device.GetViewport(), RectInt(0, 0, 640, 480));

    // An uncreatable texture binds the back buffer and records null.
    RenderTexture* bad = New(0, 0);
    // Set again after New, because PostLoad has run in between. A width of 0 is what makes Create
    // fail.
    bad->SetWidth(0);
    // Makes a good texture active first, so the null checked below is the result of the failed
    // activation and not left over from before.
    RenderTexture::SetActive(t);
    {
        LogCapture log(LogCapture::kQuietConsole);
        RenderTexture::SetActive(bad);
    }
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_TRUE(m_Device.GetActiveRenderColorSurface(0).object->backBuffer);

    // Releasing the active texture is reported once and clears it.
    RenderTexture::SetActive(t);
    {
        LogCapture log(LogCapture::kQuietConsole);
        t->Release();
        // The second Release finds nothing created or active and logs nothing, so the single
        // message comes from the first.
        t->Release();
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"});
    }
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(t->IsCreated());
    // Null stands for the back buffer, where the device capability decides. For a texture its
    // depth format decides too: format 1 is the 16-bit one and has no stencil.
    EXPECT_TRUE(RenderTexture::SupportsStencil(nullptr));
    t->SetDepthFormat(1);
    EXPECT_FALSE(RenderTexture::SupportsStencil(t));
    RenderTexture::SetActive(nullptr);
}

TEST_F(RenderTextureTest, MultisampledTargetsResolveWhenLeftAndGrabIntoTheResolveSurface)
{
    // The default capabilities have no auto resolve, so this texture gets a separate resolve
    // surface.
    RenderTexture* t = New(64, 64);
    t->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    // Becoming active copies nothing. The resolve happens when the texture stops being the target,
    // and it runs from the multisampled surface to the one that can be sampled.
    EXPECT_TRUE(m_Device.resolves.empty());
    RenderTexture::SetActive(nullptr);
    ASSERT_EQ(m_Device.resolves.size(), 1u);
    EXPECT_EQ(m_Device.resolves[0].first, t->GetColorSurface());
    EXPECT_EQ(m_Device.resolves[0].second, t->GetResolveSurface());

    // Collecting is turned on for the count, and the count is compared with its value from just
    // before the grab, so earlier target changes don't matter.
    m_Device.GetFrameStats().collecting = true;
    const int changes = m_Device.GetFrameStats().counters.renderTargetChanges;
    // The rectangle is clipped to the texture. Moving x from -8 to 0 leaves a width of 92, which
    // is then cut to 64; moving y from -4 to 0 leaves a height of 26. The pixels go to the resolve
    // surface, because a later resolve is not needed to make them readable there.
    t->GrabPixels(-8, -4, 100, 30);
    ASSERT_EQ(m_Device.grabs.size(), 1u);
    EXPECT_EQ(m_Device.grabs[0].first, t->GetResolveSurface());
    EXPECT_EQ(m_Device.grabs[0].second, (std::vector<int>{0, 0, 64, 26}));
    EXPECT_EQ(m_Device.GetFrameStats().counters.renderTargetChanges, changes + 1);
    m_Device.GetFrameStats().collecting = false;

    // Without anti-aliasing there is no resolve surface, so the grab goes to the colour surface.
    // The texture was not created before; the grab does that.
    RenderTexture* plain = New(32, 32);
    plain->GrabPixels(0, 0, 16, 16);
    EXPECT_TRUE(plain->IsCreated());
    EXPECT_EQ(m_Device.grabs.back().first, plain->GetColorSurface());
}

TEST_F(RenderTextureTest, ReleaseAllAndDisablingDropEverySurface)
{
    RenderTexture* a = New();
    RenderTexture* b = New();
    ASSERT_TRUE(a->Create());
    // One texture is merely created and the other is also active, so disabling has to clear the
    // active target as well as the surfaces.
    ASSERT_TRUE(RenderTexture::SetActive(b));
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(RenderTexture::IsEnabled());
    EXPECT_FALSE(a->Create());
    // Enabling again allows creation but does not bring back the surfaces that were dropped; each
    // texture must be created again.
    RenderTexture::SetEnabled(true);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_TRUE(a->Create());
    a->Release();
}

// ---- The temporary pool

class TemporaryPoolTest : public RenderTextureTest
{
protected:
    // Fixes the depth format at 2 and gives the other arguments defaults, so two calls that differ
    // in one argument differ in that one property of the request.
    RenderTexture* Get(int w = 64, int h = 64, int color = 0, uint32_t flags = 0, int readWrite = 1, int aa = 1)
    {
        return m_Pool.GetTempBuffer(w, h, 2, color, flags, readWrite, aa);
    }
    // Looks the ID up without loading, so a destroyed texture is seen as gone. Its old pointer
    // must not be used for this.
    static bool Alive(int32_t id) { return Object::IDToPointerNoLoad(id) != nullptr; }
    // The pool's textures are not in m_Textures, so the base class would not delete them. They
    // must go first, because the base then expects no live surfaces and removes the device.
    void TearDown() override
    {
        m_Pool.DestroyAll();
        RenderTextureTest::TearDown();
    }
    // A pool of its own for each test, separate from the global one that the module test creates.
    TemporaryRenderTexturePool m_Pool;
};

// Frame by frame: what the pool holds after each frame's ageing. A and B are given back in frame 2
// and never asked for again: the 16th ageing after their release (frame 17) destroys them. D stays
// lent out throughout and is never aged; E, given back in frame 10, outlives the table.
TEST_F(TemporaryPoolTest, GetReleaseAgeTableOver17Frames)
{
    // IDs rather than pointers, since they are still looked up after the textures are destroyed.
    int32_t a = 0, b = 0, d = 0, e = 0;
    struct Row { int frame; bool abAlive; int free, inUse; };
    // Frame 1 makes four and returns B: 1 free, 3 lent. Frame 2 ends with A and B free and D and E
    // lent. Frame 10 adds E to the free ones. In frame 17 A and B go, leaving E free and D lent.
    // The 8 by 8 texture taken in frame 2 is never returned and is added separately in the last
    // check.
    const Row rows[] = {
        {1, true, 1, 3},  {2, true, 2, 2},  {3, true, 2, 2},  {4, true, 2, 2},  {5, true, 2, 2},  {6, true, 2, 2},
        {7, true, 2, 2},  {8, true, 2, 2},  {9, true, 2, 2},  {10, true, 3, 1}, {11, true, 3, 1}, {12, true, 3, 1},
        {13, true, 3, 1}, {14, true, 3, 1}, {15, true, 3, 1}, {16, true, 3, 1}, {17, false, 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.frame);
        if (row.frame == 1)
        {
            RenderTexture* ta = Get();
            RenderTexture* tb = Get();
            // The first texture is lent out, so an identical request must make another one.
            ASSERT_NE(ta, tb);
            EXPECT_STREQ(ta->GetName(), "TempBuffer 1");
            EXPECT_STREQ(tb->GetName(), "TempBuffer 2");
            EXPECT_EQ(ta->GetHideFlags(), kDontSave);
            // The pool hands out a texture without creating its surfaces; creating it is left to
            // the user.
            EXPECT_FALSE(ta->IsCreated());
            a = ta->GetInstanceID();
            b = tb->GetInstanceID();
            d = Get(32, 32)->GetInstanceID();
            e = Get(16, 16)->GetInstanceID();
            ASSERT_TRUE(ta->Create());
            // Mipmapping is not compared.
            tb->SetMipMap(true);
            ASSERT_TRUE(tb->GetMipMap());
            m_Pool.ReleaseTempBuffer(tb);
        }
        else if (row.frame == 2)
        {
            // A request for the default format (7) matches the free B; then A comes back still created.
            RenderTexture* ta = static_cast<RenderTexture*>(Object::IDToPointer(a));
            // Now both are free, with B returned a frame earlier than A, and the next request gets
            // B. Format 7 has to be resolved to a concrete format before the comparison, or it
            // would match neither.
            m_Pool.ReleaseTempBuffer(ta);
            RenderTexture* again = Get(64, 64, kRTFormatDefault);
            EXPECT_EQ(again->GetInstanceID(), b);
            RenderTexture* first = Get();
            EXPECT_EQ(first, ta);
            // Reuse keeps the surfaces that were made in frame 1.
            EXPECT_TRUE(first->IsCreated());
            // Four textures were made in frame 1, so number 5 shows that the two requests before
            // this one made no new texture.
            EXPECT_STREQ(Get(8, 8)->GetName(), "TempBuffer 5");
            m_Pool.ReleaseTempBuffer(first);
            m_Pool.ReleaseTempBuffer(again);
        }
        else if (row.frame == 10)
            m_Pool.ReleaseTempBuffer(static_cast<RenderTexture*>(Object::IDToPointer(e)));
        // Ageing runs after the row's releases, so a texture given back in frame 2 ages in that
        // same frame. Frames 2 to 17 are 16 calls, and the limit of 15 is passed on the last. E,
        // given back in frame 10, has aged 8 times by then.
        m_Pool.ReleaseUnusedBuffers(15);
        EXPECT_EQ(m_Pool.GetFrame(), row.frame);
        EXPECT_EQ(Alive(a), row.abAlive);
        EXPECT_EQ(Alive(b), row.abAlive);
        EXPECT_TRUE(Alive(d));
        EXPECT_TRUE(Alive(e));
        EXPECT_EQ(m_Pool.GetFreeCount(), row.free);
        // The extra 1 from frame 2 on is the 8 by 8 texture.
        EXPECT_EQ(m_Pool.GetInUseCount(), row.inUse + (row.frame >= 2 ? 1 : 0));
    }
}

TEST_F(TemporaryPoolTest, RequestsThatCannotBeMetGiveNullSilently)
{
    // One capture for all the refusals: a caller gets null and must check for it, as nothing is
    // logged.
    LogCapture log(LogCapture::kQuietConsole);
    // Without a camera there is no size to take over, so an implicit size cannot be met. The cube
    // rows fail for sides that differ and for 48, which is not a power of two; the last two for
    // sample counts other than 1, 2, 4 and 8.
    EXPECT_EQ(Get(-1, -1), nullptr);
    EXPECT_EQ(Get(0, 64), nullptr);
    EXPECT_EQ(Get(-1, -1, 0, TemporaryRenderTexturePool::kCubemap), nullptr);
    EXPECT_EQ(Get(64, 32, 0, TemporaryRenderTexturePool::kCubemap), nullptr);
    EXPECT_EQ(Get(48, 48, 0, TemporaryRenderTexturePool::kCubemap), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 0, 1, 3), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 0, 1, 0), nullptr);
    EXPECT_TRUE(log.Texts().empty());

    // With a camera, the implicit size is its pixel size (cubes still need an explicit one).
    SetCurrentCameraPixelSizeHook([](int& w, int& h) {
        w = 320;
        h = 200;
        return true;
    });
    RenderTexture* t = Get(0, 0);
    // The hook is global, so it is cleared before the assertion, which would leave the test early
    // on a failure.
    SetCurrentCameraPixelSizeHook(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 320);
    EXPECT_EQ(t->GetHeight(), 200);
    RenderTexture* cube = Get(64, 64, 0, TemporaryRenderTexturePool::kCubemap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetTextureDimension(), kTexDimensionCube);
}

TEST_F(TemporaryPoolTest, ReleaseErrorsAndUnloadAgeing)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Null is ignored without a message, so callers can pass on a request that failed.
    m_Pool.ReleaseTempBuffer(nullptr);
    EXPECT_TRUE(log.Texts().empty());
    RenderTexture* t = Get();
    m_Pool.ReleaseTempBuffer(t);
    // After the first release the texture is free and no longer lent, so the second is an error.
    // It must not be listed as free twice, or two later requests could get the same texture.
    m_Pool.ReleaseTempBuffer(t);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Attempting to release RenderTexture that were not gotten as a temp buffer"});
    // Made outside the pool. The release is refused and the texture stays with the fixture, which
    // deletes it.
    RenderTexture* stranger = New();
    m_Pool.ReleaseTempBuffer(stranger);
    EXPECT_EQ(log.Texts().size(), 2u);
    // Released just before the unload: gone with maxAge 0.
    const int32_t id = t->GetInstanceID();
    // With a limit of 0 a single ageing is enough, in contrast to the 16 needed with 15.
    m_Pool.ReleaseUnusedBuffers(0);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Pool.GetFreeCount(), 0);
}

TEST_F(TemporaryPoolTest, SRGBRequestsInGammaSpaceNeverMatch)
{
    // The test holds for gamma space alone, so it stops here if another colour space is active.
    ASSERT_NE(GetActiveColorSpace(), 1); // gamma
    RenderTexture* t = Get(64, 64, 0, 0, 2);
    const int32_t first = t->GetInstanceID();
    // The request asked for sRGB, but in gamma space the texture does not keep that setting. The
    // free texture therefore looks different from the next identical request, and a new one is
    // made.
    EXPECT_FALSE(t->GetSRGBReadWrite());
    m_Pool.ReleaseTempBuffer(t);
    RenderTexture* again = Get(64, 64, 0, 0, 2);
    EXPECT_NE(again->GetInstanceID(), first);
    m_Pool.ReleaseTempBuffer(again);
    // Textures that no request matches still age. Both were free before the loop, so the 16th pass
    // removes them together and they don't pile up.
    for (int i = 0; i < 16; ++i)
        m_Pool.ReleaseUnusedBuffers(15);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0);
}

TEST_F(TemporaryPoolTest, ReusedScriptTemporariesAreDiscardedAndSamplersReset)
{
    RenderTexture* t = Get(64, 64, 0, TemporaryRenderTexturePool::kUserCreated);
    // The flag is not set on a newly made texture; it appears once the pool hands the same one out
    // again, as checked below.
    EXPECT_FALSE(t->GetUserCreated());
    // There must be surfaces, or the discard on reuse would have nothing to count.
    ASSERT_TRUE(t->Create());
    // Both values differ from the defaults, so the checks at the end can tell that reuse has reset
    // them.
    t->SetFilterMode(2);
    t->SetWrapMode(0);
    m_Pool.ReleaseTempBuffer(t);
    const int discards = m_Device.discards;
    RenderTexture* again = Get(64, 64, 0, TemporaryRenderTexturePool::kUserCreated);
    ASSERT_EQ(again, t);
    EXPECT_TRUE(t->GetUserCreated());
    // One discard for the colour surface and one for depth. The count is compared with the value
    // before the request, so it is the reuse itself that does it.
    EXPECT_EQ(m_Device.discards, discards + 2);
    EXPECT_EQ(t->GetFilterMode(), 1);
    EXPECT_EQ(t->GetWrapMode(), 1);
}

TEST_F(TemporaryPoolTest, DestroyAllEndsLentAndFreeTextures)
{
    // Covers both lists and both states: a stays lent without surfaces, while b has surfaces and
    // is given back. Pointers to lent textures are invalid after DestroyAll.
    RenderTexture* a = Get();
    RenderTexture* b = Get();
    ASSERT_TRUE(b->Create());
    const int32_t ia = a->GetInstanceID(), ib = b->GetInstanceID();
    m_Pool.ReleaseTempBuffer(b);
    m_Pool.DestroyAll();
    EXPECT_FALSE(Alive(ia));
    EXPECT_FALSE(Alive(ib));
    EXPECT_EQ(m_Pool.GetFreeCount() + m_Pool.GetInUseCount(), 0);
}

// The module puts the ageing on the player loop's step (15 frames) and the level load's hook (0).
TEST_F(TemporaryPoolTest, ModuleWiresTheGlobalPoolIntoTheFrameAndLevelLoads)
{
    // The hooks are installed before the pool exists, so they must look the global pool up each
    // time they are called instead of keeping a pointer to it.
    InstallTemporaryRenderTexturePoolHooks();
    ASSERT_NE(GetPlayerFrameSteps().releaseUnusedTemporaryRenderTextures, nullptr);
    ASSERT_NE(GetLevelLoadingHooks().releaseTemporaryRenderTextures, nullptr);
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    RenderTexture* t = pool->GetTempBuffer(64, 64, 0, 0, 0, 1, 1);
    const int32_t id = t->GetInstanceID();
    pool->ReleaseTempBuffer(t);
    // One pass with a limit of 15 ages the free texture and counts a frame, but does not destroy
    // it. The level load's call with 0 then does.
    GetPlayerFrameSteps().releaseUnusedTemporaryRenderTextures(15);
    EXPECT_TRUE(Alive(id));
    EXPECT_EQ(pool->GetFrame(), 1);
    GetLevelLoadingHooks().releaseTemporaryRenderTextures(0);
    EXPECT_FALSE(Alive(id));
    // Empties the global pool while this test's device is still installed, so the device can take
    // back any surfaces, and then removes the pool itself.
    pool->DestroyAll();
    DestroyTemporaryRenderTexturePool();
    EXPECT_EQ(GetTemporaryRenderTexturePool(), nullptr);
    GetPlayerFrameSteps().releaseUnusedTemporaryRenderTextures(15); // no pool: nothing
}
} // namespace
