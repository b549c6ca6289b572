using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads between tests.
    public static class EventLog
    {
        static List<string> s_Entries = new List<string>();
        public static string pendingLabel = "";

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    // Asks for a resolution in its first Update and notes the size the frame still has.
    public class ResolutionRequester : MonoBehaviour
    {
        public static int requestWidth = 320;
        public static int requestHeight = 200;
        public static bool requestFullScreen = false;
        public static int widthAfterRequest = -1;
        bool m_Asked;

        void Update()
        {
            if (m_Asked)
                return;
            m_Asked = true;
            Screen.SetResolution(requestWidth, requestHeight, requestFullScreen, 60);
            widthAfterRequest = Screen.width;
        }
    }

    // The Screen properties as text, and writes through them.
    public static class ScreenProbe
    {
        public static string Describe()
        {
            Resolution current = Screen.currentResolution;
            return Screen.width + "x" + Screen.height + " full=" + Screen.fullScreen + " dpi=" + Screen.dpi +
                " cursor=" + Screen.showCursor + "/" + Screen.lockCursor + " sleep=" + Screen.sleepTimeout +
                " current=" + current.width + "x" + current.height + "@" + current.refreshRate +
                " modes=" + Screen.resolutions.Length + " orientation=" + (int)Screen.orientation +
                " rotate=" + Screen.autorotateToPortrait + Screen.autorotateToPortraitUpsideDown +
                Screen.autorotateToLandscapeLeft + Screen.autorotateToLandscapeRight;
        }

        public static void RequestFullScreen() { Screen.fullScreen = true; }
        public static void RequestWindowed() { Screen.fullScreen = false; }
        public static void RequestNoSize() { Screen.SetResolution(0, -5, true); }
        public static void HideAndLockCursor() { Screen.showCursor = false; Screen.lockCursor = true; }
        public static void RotateToLandscapeLeftOnly()
        {
            Screen.autorotateToPortrait = false;
            Screen.autorotateToPortraitUpsideDown = false;
            Screen.autorotateToLandscapeRight = false;
            Screen.autorotateToLandscapeLeft = true;
        }
        public static void RequestLandscapeRight() { Screen.orientation = ScreenOrientation.LandscapeRight; }
    }
}
