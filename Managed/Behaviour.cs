using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A component that can be enabled and disabled.
    [StructLayout(LayoutKind.Sequential)]
    public class Behaviour : Component
    {
        // Disabled behaviours get no updates; enabling one on an active game object calls OnEnable.
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
