#pragma once
// Shader property names as run-time integer IDs, interned once (at load time or in static
// initialisers) so that per-frame work compares integers. The one registry lives with the
// graphics device (Runtime/Gfx/ShaderPropertyNames.h), whose program parameter tables name
// properties too: ordinary names count up from 0, the device's built-in parameters have IDs with
// one of the top two bits set, and -1 names nothing.
#include <cstdint>
#include <string>

class FastPropertyName
{
public:
    FastPropertyName() {}
    // Looks the name up, registering it when new.
    explicit FastPropertyName(const char* name) { Init(name); }
    void Init(const char* name);

    // The registered name; "<noninit>" for -1, an ID never handed out, or while no names exist.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }

    // Stored as its name, never its ID; reading interns the name.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t index = -1;
};

template<class TransferFunction>
void FastPropertyName::Transfer(TransferFunction& transfer)
{
    std::string name;
    if (!transfer.IsReading())
        name = GetName();
    transfer.Transfer(name, "name");
    if constexpr (requires { transfer.DidReadLastProperty(); })
    {
        // A stored record without its "name" field leaves the value as it was.
        if (!transfer.DidReadLastProperty())
            return;
    }
    if (transfer.IsReading())
        Init(name.c_str());
}

// CRC-32 of the name's bytes (as zlib computes it), low 28 bits; "" gives 0.
uint32_t GetFastPropertyNameHash(const char* name);
// The ID of the interned name with that hash that sorts last by bytes; -1 when none (or nothing
// was interned yet).
int32_t FindFastPropertyNameByHash(uint32_t hash);
// Frees every interned name and the device's built-in name tables; IDs handed out later are
// larger than every earlier one. The shader system's clean-up calls it.
void CleanupFastPropertyNames();
