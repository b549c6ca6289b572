using System;

namespace KavraEngine
{
    // The displays the player can render to; this player has one.
    public sealed class Display
    {
        public delegate void DisplaysUpdatedDelegate();

        internal IntPtr nativeDisplay;

        public static Display[] displays = new Display[] { new Display(IntPtr.Zero) };
        public static Display main = displays[0];
        public static event DisplaysUpdatedDelegate onDisplaysUpdated;

        internal Display(IntPtr nativeDisplay)
        {
            this.nativeDisplay = nativeDisplay;
        }

        // The engine calls these when its list of displays has changed.
        static void RecreateDisplayList(IntPtr[] nativeDisplays)
        {
            if (nativeDisplays == null || nativeDisplays.Length == 0)
                return;
            Display[] list = new Display[nativeDisplays.Length];
            for (int i = 0; i < nativeDisplays.Length; ++i)
                list[i] = new Display(nativeDisplays[i]);
            displays = list;
            main = list[0];
        }

        static void FireDisplaysUpdated()
        {
            DisplaysUpdatedDelegate handler = onDisplaysUpdated;
            if (handler != null)
                handler();
        }
    }
}
