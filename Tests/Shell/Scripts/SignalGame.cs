using System;
using System.Runtime.InteropServices;
using System.Threading;
using KavraEngine;

// Stands in for the sample game's assembly (same name, namespace and classes) in a copy of its
// data, for the quit signals. KAVRA_SIGNAL_GAME picks what it does: "wait" (the default) runs until
// it is asked to quit; "load" loads level 1, whose script sends the player SIGTERM while the level
// loads; "slowquit" takes its time in OnApplicationQuit, so that a second signal comes during it.
// Each quit handler stores a preference without saving it: the player's quit saves it.
namespace KavraSample
{
    static class SignalGame
    {
        [DllImport("libc.so.6")]
        static extern int getpid();
        [DllImport("libc.so.6")]
        static extern int kill(int pid, int signal);

        public static string Mode
        {
            get
            {
                string mode = Environment.GetEnvironmentVariable("KAVRA_SIGNAL_GAME");
                return string.IsNullOrEmpty(mode) ? "wait" : mode;
            }
        }

        public static void SendTerm()
        {
            kill(getpid(), 15);
        }

        public static void Quitting(string where)
        {
            Debug.Log("OnApplicationQuit in " + where);
            PlayerPrefs.SetString("Signal Quit", where);
            if (Mode != "slowquit")
                return;
            Debug.Log("OnApplicationQuit waits");
            for (int i = 0; i < 600; ++i)
                Thread.Sleep(50);
            Debug.Log("OnApplicationQuit done waiting");
        }
    }

    public class LevelZero : MonoBehaviour
    {
        int m_Frames;

        void Start()
        {
            Debug.Log("Signal game running (" + SignalGame.Mode + ")");
        }

        void Update()
        {
            if (++m_Frames == 2 && SignalGame.Mode == "load")
            {
                Debug.Log("Loading level 1");
                Application.LoadLevel(1);
            }
        }

        void OnApplicationQuit()
        {
            SignalGame.Quitting("level 0");
        }
    }

    public class LevelOne : MonoBehaviour
    {
        void Awake()
        {
            if (SignalGame.Mode != "load")
                return;
            SignalGame.SendTerm();
            Debug.Log("SIGTERM sent while level 1 loads");
        }

        void OnLevelWasLoaded(int level)
        {
            Debug.Log("OnLevelWasLoaded " + level);
        }

        void OnApplicationQuit()
        {
            SignalGame.Quitting("level 1");
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
}
