using System;
using System.Runtime.CompilerServices;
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

        // The size the content needs in this style (padding included).
        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content, out size);
            return size;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CalcSize(IntPtr style, GUIContent content, out Vector2 size);

        // Script-field serialization calls this after it has read a style. The native style's
        // derived state is rebuilt by the style bindings, which come with the GUI.
        public void Apply()
        {
        }
    }
}
