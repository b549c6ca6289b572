using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads.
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

    // Sets up its trail, then moves half a unit along x each frame for `moves` frames and stands still.
    public class TrailMover : MonoBehaviour
    {
        public static int moves = 4;
        int frame;

        void Start()
        {
            TrailRenderer trail = (TrailRenderer)GetComponent(typeof(TrailRenderer));
            trail.time = 1.0f;
            trail.startWidth = 0.5f;
            trail.endWidth = 0.125f;
            trail.autodestruct = true;
            EventLog.Add("time=" + trail.time + " widths=" + trail.startWidth + "," + trail.endWidth +
                         " autodestruct=" + trail.autodestruct);
        }

        void Update()
        {
            if (frame < moves)
                transform.position = new Vector3(0.5f * (frame + 1), 0, 0);
            ++frame;
        }

        void OnDestroy() { EventLog.Add("destroyed@" + Time.time); }
    }

    // Shapes its line through every setter.
    public class LineShaper : MonoBehaviour
    {
        void Start()
        {
            LineRenderer line = (LineRenderer)GetComponent(typeof(LineRenderer));
            line.SetVertexCount(3);
            line.SetPosition(0, new Vector3(0, 0, 5));
            line.SetPosition(1, new Vector3(1, 0, 5));
            line.SetPosition(2, new Vector3(1, 1, 5));
            line.SetPosition(3, new Vector3(9, 9, 9));
            line.SetWidth(2.0f, 0.5f);
            line.SetColors(new Color(1, 0, 0, 1), new Color(0, 1, 2, -1));
            line.useWorldSpace = false;
            EventLog.Add("world=" + line.useWorldSpace);
        }

        public void Collapse()
        {
            LineRenderer line = (LineRenderer)GetComponent(typeof(LineRenderer));
            line.SetVertexCount(-3);
        }
    }
}
