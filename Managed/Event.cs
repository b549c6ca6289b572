using System;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A GUI event; the first field points at the native event.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        internal IntPtr m_Ptr;

        // The engine calls this before it dispatches an event, to make the managed current event
        // refer to its own. That needs the event bindings, which come with the GUI.
        static void Internal_MakeMasterEventCurrent()
        {
        }
    }
}
