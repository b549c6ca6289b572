using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Base of every script component; the script instance is the behaviour's managed object.
    [StructLayout(LayoutKind.Sequential)]
    public class MonoBehaviour : Behaviour
    {
    }
}
