// libFuzzer entry: state packets applied to views of every observed kind the scene has (a transform
// in delta and unreliable mode, an unsupported component, none). The first byte picks the view, the
// message (initial or update) and whether a first initial state went before; the rest is the
// packet's state data after the view ID.
#include <cstddef>
#include <cstdint>

#include "NetKit/NetKitBitStream.h"
#include "Tests/Network/Fuzz/NetworkObjectsFuzzBody.h"

namespace
{
NetworkObjectsFuzz::Scene* s_Scene = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_Scene = &NetworkObjectsFuzz::MakeScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    NetworkObjectsFuzz::Restore(*s_Scene);
    NetworkView& view = *s_Scene->views[data[0] % s_Scene->views.size()].Get();
    const uint8_t id = (data[0] & 0x10) != 0 ? kStateInitial : kStateUpdate;
    view.SetHasReceivedInitialState((data[0] & 0x20) != 0);
    NetworkMessageInfo info;
    info.sender = 1;
    info.viewID = view.GetViewID();
    // Twice: the second read compares with the image the first one left.
    for (int round = 0; round < 2; ++round)
    {
        NetKit::BitStream stream(data + 1, size - 1);
        view.ReceiveState(stream, info, id);
    }
    return 0;
}
