using KavraEngine;

namespace KavraSample
{
    // On the door level's steered character: pulls the animator's "Jump" trigger in frame 5 and
    // logs the current state's name hash each time it changes (Idle, then Jump, then Idle again
    // once Jump reaches its exit time), and once what HumanTrait knows of the body.
    public class CharacterSteering : MonoBehaviour
    {
        public string label = "Steered Character";
        public int jumpFrame = 5;

        Animator m_Animator;
        int m_Frame;
        int m_Last;

        void Start()
        {
            m_Animator = GetComponent<Animator>();
            Debug.Log(label + " HumanTrait: " + HumanTrait.BoneCount + " bones, " + HumanTrait.MuscleCount + " muscles, first bone " +
                      HumanTrait.BoneName[0]);
        }

        void Update()
        {
            if (m_Animator == null)
                return;
            if (++m_Frame == jumpFrame)
                m_Animator.SetTrigger("Jump");
            int state = m_Animator.GetCurrentAnimatorStateInfo(0).nameHash;
            if (state != m_Last)
            {
                string name = state == Animator.StringToHash("Idle") ? "Idle" : state == Animator.StringToHash("Jump") ? "Jump" : "other";
                Debug.Log(label + " state " + state + " (" + name + ") at frame " + m_Frame);
                m_Last = state;
            }
        }
    }
}
