using System.Runtime.InteropServices;
using KavraEngine;

// Stands in for the sample game's assembly in a copy of its data: the first level binds a native
// plug-in from the game's "Plugins" folder and reports what the player told the plug-in.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        [DllImport("TestNativePlugin")]
        static extern void TestPluginCounters(out int setDeviceCalls, out int lastDeviceEvent, out int lastDeviceType,
                                              out int renderEvents, out int lastRenderEvent);

        void Start()
        {
            int calls, deviceEvent, deviceType, renderEvents, renderEvent;
            TestPluginCounters(out calls, out deviceEvent, out deviceType, out renderEvents, out renderEvent);
            Debug.Log("Plug-in told of the device " + calls + " time(s), last event " + deviceEvent);
            Application.Quit();
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
