using System.Runtime.InteropServices;

namespace KavraEngine
{
    // What an Animator plays: a controller asset, or an override of one.
    [StructLayout(LayoutKind.Sequential)]
    public class RuntimeAnimatorController : Object
    {
    }
}
