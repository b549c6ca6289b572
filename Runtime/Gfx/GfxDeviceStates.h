#pragma once
// Render state objects. A caller describes a whole blend, depth, stencil or raster state in a plain
// record, asks the device once for the matching object and sets the state by that pointer later.
// A device hands out exactly one object per distinct description (compared byte by byte, so every
// description is zero-filled by its constructor before its defaults are set: the records have no
// implicit padding) and keeps it for its life, so objects compare by pointer.
#include <cstdint>
#include <cstring>
#include <map>

// Comparison: 0 switches the test off.
enum CompareFunction : int32_t
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum BlendMode : int32_t
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendModeCount
};

enum BlendOp : int32_t
{
    kBlendOpAdd = 0,
    kBlendOpSub,
    kBlendOpRevSub,
    kBlendOpMin,
    kBlendOpMax,
    kBlendOpCount
};

enum StencilOp : int32_t
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap,
    kStencilOpCount
};

enum CullMode : int32_t
{
    kCullOff = 0,
    kCullFront,
    kCullBack,
    kCullCount
};

// Colour write mask bits.
enum ColorWriteMask : uint32_t
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15
};

struct BlendStateDesc
{
    int32_t srcBlend;
    int32_t dstBlend;
    int32_t srcBlendAlpha;
    int32_t dstBlendAlpha;
    int32_t blendOp;
    int32_t blendOpAlpha;
    uint32_t renderTargetWriteMask;
    int32_t alphaTest; // CompareFunction; 0: no alpha test
    uint8_t alphaToMask; // kept, not applied by the OpenGL device
    uint8_t padding[3];

    // One, zero, one, zero, add, add, all channels, no alpha test.
    BlendStateDesc();
    // Blending is off for the factors one, zero, one, zero; the operations are then not applied.
    bool IsBlendingOff() const
    {
        return srcBlend == kBlendOne && dstBlend == kBlendZero && srcBlendAlpha == kBlendOne && dstBlendAlpha == kBlendZero;
    }
};

struct DepthStateDesc
{
    uint8_t depthWrite;
    uint8_t padding[3];
    int32_t depthFunc; // CompareFunction; 0 switches the depth test off

    // Write on, less.
    DepthStateDesc();
};

struct StencilFaceDesc
{
    int32_t func; // CompareFunction
    int32_t passOp;
    int32_t failOp;
    int32_t zFailOp;
};

struct StencilStateDesc
{
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;
    StencilFaceDesc front;
    StencilFaceDesc back;

    // Off, masks 255, both faces always and keep.
    StencilStateDesc();
};

struct RasterStateDesc
{
    int32_t cullMode;
    float depthBias;
    float slopeScaledDepthBias;

    // Back faces culled, no bias.
    RasterStateDesc();
};

static_assert(sizeof(BlendStateDesc) == 9 * 4, "blend descriptions are compared byte by byte");
static_assert(sizeof(DepthStateDesc) == 2 * 4, "depth descriptions are compared byte by byte");
static_assert(sizeof(StencilStateDesc) == 9 * 4, "stencil descriptions are compared byte by byte");
static_assert(sizeof(RasterStateDesc) == 3 * 4, "raster descriptions are compared byte by byte");

// The state objects as every device hands them out: the description first, then what the device
// needs to apply it (a device derives its own objects from these). Callers never change them.
struct DeviceBlendState
{
    BlendStateDesc sourceState;
    explicit DeviceBlendState(const BlendStateDesc& desc) : sourceState(desc) {}
};
struct DeviceDepthState
{
    DepthStateDesc sourceState;
    explicit DeviceDepthState(const DepthStateDesc& desc) : sourceState(desc) {}
};
struct DeviceStencilState
{
    StencilStateDesc sourceState;
    explicit DeviceStencilState(const StencilStateDesc& desc) : sourceState(desc) {}
};
struct DeviceRasterState
{
    RasterStateDesc sourceState;
    explicit DeviceRasterState(const RasterStateDesc& desc) : sourceState(desc) {}
};

// Orders descriptions by all their bytes.
template <class Desc>
struct StateDescLess
{
    bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
};

// One description kind's objects. Map nodes never move and are never erased, so a returned
// pointer lives as long as the map.
template <class Desc, class State>
class RenderStateMap
{
public:
    // The object for desc; a new one is made from desc and handed to fill once.
    template <class Fill>
    const State* FindOrCreate(const Desc& desc, Fill fill)
    {
        auto found = m_States.find(desc);
        if (found != m_States.end())
            return &found->second;
        auto inserted = m_States.emplace(desc, State(desc)).first;
        fill(inserted->second);
        return &inserted->second;
    }
    const State* FindOrCreate(const Desc& desc)
    {
        return FindOrCreate(desc, [](State&) {});
    }
    size_t Size() const { return m_States.size(); }

private:
    std::map<Desc, State, StateDescLess<Desc>> m_States;
};

// The four maps and the current objects of a device that applies states nowhere (the null device,
// and the base every device starts from).
class RenderStateCache
{
public:
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) { return m_Blend.FindOrCreate(desc); }
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) { return m_Depth.FindOrCreate(desc); }
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) { return m_Stencil.FindOrCreate(desc); }
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) { return m_Raster.FindOrCreate(desc); }

    const DeviceBlendState* currentBlend = nullptr;
    float currentAlphaRef = 0.0f;
    const DeviceDepthState* currentDepth = nullptr;
    const DeviceStencilState* currentStencil = nullptr;
    int32_t currentStencilRef = 0;
    const DeviceRasterState* currentRaster = nullptr;

private:
    RenderStateMap<BlendStateDesc, DeviceBlendState> m_Blend;
    RenderStateMap<DepthStateDesc, DeviceDepthState> m_Depth;
    RenderStateMap<StencilStateDesc, DeviceStencilState> m_Stencil;
    RenderStateMap<RasterStateDesc, DeviceRasterState> m_Raster;
};
