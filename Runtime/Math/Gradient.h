#pragma once
// Colour gradient of up to 8 colour keys and 8 alpha keys with 16-bit times, evaluated in integer
// arithmetic. Colour key i and alpha key i share the packed colour key[i]: r, g, b belong to the
// colour key, a to the alpha key.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"

struct GradientColorKey
{
    ColorRGBAf color; // alpha unused
    float time;       // 0...1
};

struct GradientAlphaKey
{
    float alpha; // 0...1
    float time;  // 0...1
};

// Float time 0...1 to 0...65535: clamped, scaled, + 0.5, truncated.
uint16_t FloatTimeToGradientTime(float time);

class Gradient
{
public:
    static constexpr int kMaxNumKeys = 8;

    Gradient();
    ~Gradient() {}

    ColorRGBA32 Evaluate(float t) const;

    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);

    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);
    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();
    // Entry 0 takes all four bytes; both counts become 1.
    void SetConstantColor(ColorRGBA32 color);

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    ColorRGBA32& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBA32& GetKey(int i) const { return m_Keys[i]; }
    uint16_t& GetColorTime(int i) { return m_ColorTimes[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t& GetAlphaTime(int i) { return m_AlphaTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    void SetNumColorKeys(int n) { m_NumColorKeys = (uint8_t)n; }
    void SetNumAlphaKeys(int n) { m_NumAlphaKeys = (uint8_t)n; }

    static const char* GetTypeString() { return "GradientNEW"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;
    static constexpr uint32_t kFieldMetaFlags = 1u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxNumKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], kFieldMetaFlags);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kFieldMetaFlags);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kFieldMetaFlags);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kFieldMetaFlags);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kFieldMetaFlags);
        transfer.Align();
        if (transfer.IsReading())
            ValidateAfterRead();
    }

private:
    // Stored counts above 8 are cut to 8 (the arrays hold no more), then both sequences get at
    // least two keys.
    void ValidateAfterRead();

    ColorRGBA32 m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

// The lookup table the particle system builds from a gradient.
struct OptimizedGradient
{
    uint32_t colors[16];
    uint32_t times[16];
    uint32_t rcpDelta[16];
    uint32_t count;

    void Build(const Gradient& gradient);
};
