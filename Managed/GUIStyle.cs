using System;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Spacing on the four sides of a rectangle; the first field points at the native record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RectOffset
    {
        internal IntPtr m_Ptr;
    }

    // How a GUI element looks; the first field points at the native style.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
        internal IntPtr m_Ptr;

        // Script-field serialization calls this after it has read a style. The native style's
        // derived state is rebuilt by the style bindings, which come with the GUI.
        public void Apply()
        {
        }
    }
}
