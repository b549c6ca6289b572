#pragma once
// Font engine faces by family name and style.
#include <cstdint>
#include <map>
#include <string>

struct FT_FaceRec_;
typedef struct FT_FaceRec_* FontFaceHandle;

struct FontFaceKey
{
    std::string family;
    int32_t style = 0; // FontStyle bits: 1 bold, 2 italic

    FontFaceKey() = default;
    FontFaceKey(const std::string& familyName, int32_t styleBits) : family(familyName), style(styleBits) {}
    bool operator<(const FontFaceKey& o) const
    {
        const int order = family.compare(o.family);
        return order != 0 ? order < 0 : style < o.style;
    }
};

// The faces a font loaded, owned by it; an entry may hold a null face (a file that did not open).
typedef std::map<FontFaceKey, FontFaceHandle> FontFaceMap;
