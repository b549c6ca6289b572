using KavraEngine;

namespace KavraTests
{
    // Steers the animator on its game object at given frames and logs what it sees: each change
    // of the current state's name hash as "state <hash>", and, while a fade runs, the transition.
    public class AnimatorDriver : MonoBehaviour
    {
        // Frame numbers (counted from the first Update) of the script's moves; -1 for none. No
        // initialisers: the class constructor would run after the test set them.
        public static int jumpAt, moveAt, stopAt, fadeAt;
        public static bool logTransitions;
        Animator m_Animator;
        int m_Frame;
        int m_Last;

        void Start() { m_Animator = GetComponent<Animator>(); }

        void Update()
        {
            if (m_Frame == jumpAt) m_Animator.SetTrigger("Jump");
            if (m_Frame == moveAt) m_Animator.SetBool("Moving", true);
            if (m_Frame == stopAt) m_Animator.SetBool(Animator.StringToHash("Moving"), false);
            if (m_Frame == fadeAt) m_Animator.CrossFade("Walk", 0.5f, 0);
            ++m_Frame;
            AnimatorStateInfo state = m_Animator.GetCurrentAnimatorStateInfo(0);
            if (state.nameHash != m_Last)
            {
                EventLog.Add("state " + state.nameHash);
                m_Last = state.nameHash;
            }
            if (logTransitions && m_Animator.IsInTransition(0))
            {
                AnimatorTransitionInfo t = m_Animator.GetAnimatorTransitionInfo(0);
                AnimatorStateInfo next = m_Animator.GetNextAnimatorStateInfo(0);
                EventLog.Add("fade " + t.nameHash + " " + t.userNameHash + " " + EventLog.Number(t.normalizedTime) + " " + next.nameHash);
            }
        }
    }

    // Records the animator for a few frames into a ring, then plays the record back at a time
    // between two frames; logs what the state time was before each frame, the record's ends and
    // the playback time.
    public class AnimatorRecorderDriver : MonoBehaviour
    {
        public static int ringSize, recordFrames;
        public static float playAt;
        Animator m_Animator;
        int m_Frame;

        static string F(float value) { return value.ToString("F3", System.Globalization.CultureInfo.InvariantCulture); }

        void Start() { m_Animator = GetComponent<Animator>(); }

        void Update()
        {
            if (m_Frame > 0)
                EventLog.Add("seen " + m_Frame + " " + m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
            if (m_Frame == 0)
            {
                EventLog.Add("ends " + F(m_Animator.recorderStartTime) + " " + F(m_Animator.recorderStopTime));
                m_Animator.StartRecording(ringSize);
            }
            else if (m_Frame == recordFrames)
            {
                m_Animator.StopRecording();
                m_Animator.StartPlayback();
                m_Animator.playbackTime = playAt;
                // Parameter writes are ignored while the record plays, without a warning.
                m_Animator.SetTrigger("Jump");
                EventLog.Add("recorded " + F(m_Animator.recorderStartTime) + " " + F(m_Animator.recorderStopTime) + " playing " +
                             F(m_Animator.playbackTime) + " " + m_Animator.GetBool("Jump"));
            }
            else if (m_Frame == recordFrames + 1)
            {
                m_Animator.StopPlayback();
                EventLog.Add("stopped " + F(m_Animator.playbackTime));
            }
            ++m_Frame;
        }
    }

    // One-off checks on a given animator, each returning its findings as text.
    public static class AnimatorProbe
    {
        public static string Warnings(Animator animator)
        {
            float byName = animator.GetFloat("Nope");
            float byHash = animator.GetFloat(1234);
            animator.SetInteger("Speed", 3);
            bool curve = animator.IsParameterControlledByCurve("Speed");
            return EventLog.Number(byName) + " " + EventLog.Number(byHash) + " " + curve;
        }

        public static string Damping(Animator animator)
        {
            animator.SetFloat("Speed", 2.0f);
            animator.SetFloat("Speed", 4.0f, 0.1f, 0.1f);
            float after = animator.GetFloat("Speed");
            animator.SetFloat(Animator.StringToHash("Speed"), 10.0f, 0.1f, 0.1f);
            return EventLog.Number(after) + " " + EventLog.Number(animator.GetFloat(Animator.StringToHash("Speed")));
        }

        public static string Queries(Animator animator)
        {
            AnimatorStateInfo next = animator.GetNextAnimatorStateInfo(0);
            AnimatorTransitionInfo none = animator.GetAnimatorTransitionInfo(0);
            AnimationInfo[] clips = animator.GetCurrentAnimationClipState(0);
            AnimationInfo[] nextClips = animator.GetNextAnimationClipState(0);
            string text = next.nameHash + " " + next.pathHash + " " + EventLog.Number(next.normalizedTime) + " " + next.loop + " " +
                          none.nameHash + " " + EventLog.Number(none.normalizedTime) + " " + clips.Length + " " + nextClips.Length;
            foreach (AnimationInfo info in clips)
                text += " " + info.clip.name + ":" + EventLog.Number(info.weight);
            text += " " + animator.layerCount + " " + animator.GetLayerName(0) + " " + EventLog.Number(animator.GetLayerWeight(0));
            animator.SetLookAtWeight(0.5f, 1.0f, 0.8f, 0.2f, 0.3f);
            text += " " + animator.IsControlled(animator.transform) + " " + animator.isHuman + " " + EventLog.Number(animator.humanScale);
            return text;
        }

        public static string Hashes()
        {
            return Animator.StringToHash("") + " " + Animator.StringToHash(null) + " " + Animator.StringToHash("Walk") + " " +
                   Animator.StringToHash("Sprung\u00fc");
        }

        public static string DeadAnimator(Animator animator)
        {
            try
            {
                animator.SetFloat("Speed", 1.0f);
                return "no exception";
            }
            catch (System.NullReferenceException e)
            {
                return "NullReferenceException '" + e.Message + "'";
            }
        }

        // The recorder's refusals: each a warning, none an exception.
        public static string RecorderRefusals(Animator animator)
        {
            animator.StartRecording(20000);
            animator.recorderStartTime = 5.0f;
            animator.recorderStopTime = 6.0f;
            animator.StartPlayback();
            animator.playbackTime = 1.0f;
            animator.StopRecording();
            animator.playbackTime = 1.0f;
            return EventLog.Number(animator.recorderStartTime) + " " + EventLog.Number(animator.recorderStopTime) + " " +
                   EventLog.Number(animator.playbackTime);
        }

        public static string Controller(Animator animator)
        {
            RuntimeAnimatorController controller = animator.runtimeAnimatorController;
            Avatar avatar = animator.avatar;
            return (controller != null ? controller.name : "null") + " " + (avatar != null ? avatar.name : "null");
        }
    }
}
