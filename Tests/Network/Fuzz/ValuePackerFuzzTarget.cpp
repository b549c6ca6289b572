// libFuzzer entry: a state of every kind read from any bits, with delta against a previous image
// taken from the input and without delta. A delta read always leaves an image of the state's layout;
// the values read, written back with delta against the same previous image and read again, rebuild
// exactly the writer's image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ValuePacker.h"

namespace
{
struct State
{
    bool b = false;
    char c = 0;
    int16_t s = 0;
    int32_t i = 0;
    float f = 0;
    Vector3f v = Vector3f(0, 0, 0);
    Quaternionf q = Quaternionf(0, 0, 0, 0);
    NetworkViewID id;
    std::string text;

    void Serialize(ValuePacker& packer)
    {
        packer.Serialize(b), packer.Serialize(c), packer.Serialize(s), packer.Serialize(i);
        packer.Serialize(f, 0.5f), packer.Serialize(v, 0.0f), packer.Serialize(q, 0.25f);
        packer.Serialize(id), packer.Serialize(text);
    }
    // Bytes of the image with this state's string.
    size_t ImageSize() const { return 1 + 1 + 2 + 4 + 4 + 12 + 16 + 12 + 4 + text.size(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t previousSize = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* previous = data + 1;
    const uint8_t* bits = previous + previousSize;
    const size_t bitsSize = size - 1 - previousSize;

    NetKit::BitStream in(bits, bitsSize);
    std::vector<uint8_t> image;
    ValuePacker reader(in, &image, previous, (uint32_t)previousSize, true);
    State state;
    state.Serialize(reader);
    if (image.size() != state.ImageSize() || reader.GetNewStateSize() != image.size() || reader.HasChanged())
        std::abort();

    NetKit::BitStream out;
    std::vector<uint8_t> written;
    ValuePacker writer(out, &written, previous, (uint32_t)previousSize, false);
    State copy = state;
    copy.Serialize(writer);
    NetKit::BitStream back(out.GetData(), out.GetNumberOfBytesUsed());
    std::vector<uint8_t> reread;
    ValuePacker again(back, &reread, previous, (uint32_t)previousSize, true);
    State third;
    third.Serialize(again);
    if (!again.IsOk() || reread != written)
        std::abort();

    NetKit::BitStream plain(bits, bitsSize);
    ValuePacker plainReader(plain, true);
    State other;
    other.Serialize(plainReader);
    uint8_t block[16];
    plainReader.Serialize(block, sizeof(block));
    return 0;
}
