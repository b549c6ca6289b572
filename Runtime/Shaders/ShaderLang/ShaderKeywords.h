#pragma once
// Shader keywords: names that select program variants ("SHADOWS_SCREEN", a material's own), each
// given a small index for good, and sets of them as 64-bit masks. The built-in keywords are
// registered before any other, so their indices are fixed.
#include <cstdint>

enum BuiltinShaderKeyword : int32_t
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsOff = 5,
    kKeywordShadowsDepth = 6,
    kKeywordShadowsScreen = 7,
    kKeywordShadowsCube = 8,
    kKeywordShadowsSoft = 9,
    kKeywordShadowsSplitSpheres = 10,
    kKeywordShadowsNative = 11,
    kKeywordLightmapOff = 12,
    kKeywordLightmapOn = 13,
    kKeywordDirLightmapOff = 14,
    kKeywordDirLightmapOn = 15,
    kKeywordVertexLightOn = 16,
    kKeywordSoftParticlesOn = 17,
    kKeywordHDRLightPrepassOn = 18,
    kBuiltinShaderKeywordCount = 19,
};

// Indices 0 to 63; the index a name gets when every one is taken.
enum { kMaxShaderKeywords = 64 };

// The index of a keyword (names compare exactly, case included), registering it when new. When 64
// names are registered, a new name is not registered and gets kMaxShaderKeywords, which no set holds.
int32_t GetShaderKeywordIndex(const char* name);
// Frees the registry at shutdown; the next lookup starts it again with the built-ins.
void CleanupShaderKeywords();

// A set of keywords: bit i of the 64 is keyword index i. Indices outside 0-63 change nothing and
// are never contained.
class ShaderKeywordSet
{
public:
    constexpr ShaderKeywordSet() = default;

    void Enable(int32_t index)
    {
        if (IsValidIndex(index))
            m_Bits[index >> 5] |= 1u << (index & 31);
    }
    void Disable(int32_t index)
    {
        if (IsValidIndex(index))
            m_Bits[index >> 5] &= ~(1u << (index & 31));
    }
    bool IsEnabled(int32_t index) const { return IsValidIndex(index) && (m_Bits[index >> 5] & (1u << (index & 31))) != 0; }
    void Reset() { m_Bits[0] = m_Bits[1] = 0; }
    bool IsEmpty() const { return (m_Bits[0] | m_Bits[1]) == 0; }

    // Word 0 holds indices 0-31, word 1 indices 32-63.
    uint32_t GetWord(int word) const { return m_Bits[word & 1]; }
    void SetWord(int word, uint32_t bits) { m_Bits[word & 1] = bits; }

    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        m_Bits[0] |= other.m_Bits[0];
        m_Bits[1] |= other.m_Bits[1];
        return *this;
    }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return m_Bits[0] == other.m_Bits[0] && m_Bits[1] == other.m_Bits[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

private:
    static bool IsValidIndex(int32_t index) { return index >= 0 && index < kMaxShaderKeywords; }

    uint32_t m_Bits[2] = {0, 0};
};

// The keywords enabled for drawing: render loops and lights switch the built-ins, material pass
// application adds a material's own while it draws; program variants are chosen against it.
extern constinit ShaderKeywordSet GlobalShaderKeywords;
