using KavraEngine;

namespace KavraSample
{
    // Bends the sample arm's elbow back and forth through its transform's rotation; the skinned
    // renderer follows the bone.
    public class ArmBender : MonoBehaviour
    {
        public float degreesPerSecond = 90.0f;
        public float maxDegrees = 90.0f;

        float m_Angle;
        float m_Direction = 1.0f;

        void Start()
        {
            Debug.Log("Arm bending up to " + maxDegrees + " degrees");
        }

        void Update()
        {
            m_Angle += m_Direction * degreesPerSecond * Time.deltaTime;
            if (m_Angle >= maxDegrees)
            {
                m_Angle = maxDegrees;
                m_Direction = -1.0f;
            }
            else if (m_Angle <= 0.0f)
            {
                m_Angle = 0.0f;
                m_Direction = 1.0f;
            }
            transform.localRotation = Quaternion.Euler(0.0f, 0.0f, m_Angle);
        }
    }
}
