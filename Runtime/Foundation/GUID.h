#pragma once
// 128-bit identifier. Its text form is the engine's own: 32 lowercase hex digits, each 32-bit word
// written lowest nibble first (so it differs from the usual UUID text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GUID
{
    uint32_t data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    // A fresh identifier from the platform's UUID generator.
    void Init();
    // The all-zero value stands for "no GUID".
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    void Clear() { data[0] = data[1] = data[2] = data[3] = 0; }

    bool operator==(const GUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const GUID& o) const { return !(*this == o); }

    // Serialized as "GUID" (older data: "UniqueIdentifier") with four "unsigned int" fields.
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

constexpr size_t kGUIDStringLength = 32;

std::string GUIDToString(const GUID& guid);
// The same 32 characters into out, without a terminator.
void GUIDToChars(const GUID& guid, char* out);
// Strict: anything but exactly 32 characters of "0".."9" and "a".."f" gives the all-zero GUID.
GUID StringToGUID(std::string_view text);
GUID StringToGUID(const char* text, size_t length);
// Orders by the text forms, character by character.
bool GUIDLess(const GUID& a, const GUID& b);
