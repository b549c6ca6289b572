/*
 * Converts addresses between text, in_addr and a 48-bit wire form, and wraps the standard clock
 * and sleep. An address stays in network byte order throughout, so the text conversions and the
 * byte-wise Write and Read use it without swapping.
 */
#include "NetKit/NetKitTypes.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <thread>

#include "NetKit/NetKitBitStream.h"

namespace NetKit
{
std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    in_addr address{};
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result = text;
    if (withPort)
        result += "|" + std::to_string(port);
    return result;
}

bool SystemAddress::SetFromString(const char* text)
{
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "localhost") == 0)
        text = "127.0.0.1";
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) != 1)
        return false;
    binaryAddress = address.s_addr;
    return true;
}

void SystemAddress::Write(BitStream& stream) const
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&binaryAddress);
    for (int i = 0; i < 4; ++i)
        stream.Write((uint8_t)~bytes[i]);
    stream.Write(port);
}

bool SystemAddress::Read(BitStream& stream)
{
    uint8_t bytes[4];
    uint16_t readPort = 0;
    // The members are written only after every read has succeeded, so a short stream leaves the
    // address unchanged.
    if (stream.GetNumberOfUnreadBits() < 48 || !stream.ReadBytes(bytes, 4) || !stream.Read(readPort))
        return false;
    for (uint8_t& byte : bytes)
        byte = (uint8_t)~byte;
    std::memcpy(&binaryAddress, bytes, 4);
    port = readPort;
    return true;
}

std::string GuidToString(uint64_t guid)
{
    return std::to_string(guid);
}

uint64_t GetTimeMS()
{
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMS(uint32_t milliseconds)
{
    // Zero gives up the time slice without a timed wait.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace NetKit
