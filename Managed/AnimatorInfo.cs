using System.Runtime.InteropServices;

namespace KavraEngine
{
    // An animator layer's current or next state, as the animator fills it.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorStateInfo
    {
        int m_Name;
        int m_Path;
        float m_NormalizedTime;
        float m_Length;
        int m_Tag;
        int m_Loop;

        public int nameHash { get { return m_Name; } }
        public int pathHash { get { return m_Path; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public float length { get { return m_Length; } }
        public int tagHash { get { return m_Tag; } }
        public bool loop { get { return m_Loop != 0; } }
    }

    // An animator layer's running transition.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorTransitionInfo
    {
        int m_Name;
        int m_UserName;
        float m_NormalizedTime;

        public int nameHash { get { return m_Name; } }
        public int userNameHash { get { return m_UserName; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
    }

    // A clip playing in an animator layer and its weight.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct AnimationInfo
    {
        internal int m_ClipInstanceID;
        float m_Weight;

        public float weight { get { return m_Weight; } }
    }
}
