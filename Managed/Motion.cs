using System.Runtime.InteropServices;

namespace KavraEngine
{
    // What an Animator plays: clips, and the blend trees built from them.
    [StructLayout(LayoutKind.Sequential)]
    public class Motion : Object
    {
    }
}
