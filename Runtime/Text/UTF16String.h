#pragma once
// The UTF-16 text of every layout request: an owned copy, or a borrowed view of managed characters.
#include <cstdint>
#include <string>

class UTF16String
{
public:
    UTF16String() = default;
    // From zero-terminated UTF-8 (illegal input gives an empty text).
    explicit UTF16String(const char* utf8);
    UTF16String(const uint16_t* units, int32_t length); // owned copy
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Points at the units without copying; they must outlive the record.
    static UTF16String Borrow(const uint16_t* units, int32_t length);

    std::string ToUTF8() const;

    const uint16_t* data = nullptr;
    int32_t length = 0;
    bool owns = false;

private:
    void Assign(const uint16_t* units, int32_t count);
    void Release();
};
