using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The immediate-mode GUI.
    public partial class GUI
    {
        // The GUI depth of the running script: smaller is in front. Each pass starts at 1.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
