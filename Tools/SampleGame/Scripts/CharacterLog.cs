using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // On an animated character of the door level: logs the order of its first frame's script
    // callbacks (the animator calls OnAnimatorMove in its first pass: after Update for a frame
    // animator, after FixedUpdate for one that animates with physics), and its upper bone's local
    // rotation after the animator wrote it (LateUpdate) in frames 1 and 30.
    public class CharacterLog : MonoBehaviour
    {
        public string label = "Character";

        int m_Frame;
        string m_Order = "";
        Transform m_Bone;

        void Start()
        {
            m_Bone = transform.Find("Upper");
        }

        void Note(string step)
        {
            if (m_Frame <= 1)
                m_Order += (m_Order.Length > 0 ? " " : "") + step;
        }

        void FixedUpdate() { Note("FixedUpdate"); }

        void Update()
        {
            ++m_Frame;
            Note("Update");
        }

        void OnAnimatorMove() { Note("OnAnimatorMove"); }

        void LateUpdate()
        {
            Note("LateUpdate");
            if (m_Frame == 1)
                Debug.Log(label + " order in frame 1: " + m_Order);
            if ((m_Frame == 1 || m_Frame == 30) && m_Bone != null)
            {
                CultureInfo invariant = CultureInfo.InvariantCulture;
                Quaternion q = m_Bone.localRotation;
                Debug.Log(label + " bone Upper at frame " + m_Frame + ": (" + q.x.ToString("0.000", invariant) + ", " +
                          q.y.ToString("0.000", invariant) + ", " + q.z.ToString("0.000", invariant) + ", " +
                          q.w.ToString("0.000", invariant) + ")");
            }
        }
    }
}
