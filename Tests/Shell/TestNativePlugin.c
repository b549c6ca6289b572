/* A native plug-in for the plug-in table tests: it counts what the player tells it. */
#include <stdint.h>

static int s_SetDeviceCalls = 0;
static int s_LastDeviceEvent = -1;
static int s_LastDeviceType = -1;
static int s_RenderEvents = 0;
static int s_LastRenderEvent = -1;

void KavraSetGraphicsDevice(void* device, int32_t deviceType, int32_t event)
{
    (void)device;
    ++s_SetDeviceCalls;
    s_LastDeviceType = deviceType;
    s_LastDeviceEvent = event;
}

void KavraRenderEvent(int32_t eventID)
{
    ++s_RenderEvents;
    s_LastRenderEvent = eventID;
}

/* Read by the tests: calls of each entry and the last values passed. */
void TestPluginCounters(int* setDeviceCalls, int* lastDeviceEvent, int* lastDeviceType, int* renderEvents,
                        int* lastRenderEvent)
{
    *setDeviceCalls = s_SetDeviceCalls;
    *lastDeviceEvent = s_LastDeviceEvent;
    *lastDeviceType = s_LastDeviceType;
    *renderEvents = s_RenderEvents;
    *lastRenderEvent = s_LastRenderEvent;
}
