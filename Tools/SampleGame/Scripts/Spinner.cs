using KavraEngine;

namespace KavraSample
{
    // Turns its transform a little each frame (the child of the first level's game object); the
    // game's "Spin" axis speeds it up one way or the other.
    public class Spinner : MonoBehaviour
    {
        public float degreesPerSecond = 90.0f;

        float m_LoggedSpin = float.NaN;

        void Update()
        {
            float spin = Input.GetAxis("Spin");
            // The first reading, then each step of a quarter and each arrival at rest or full turn.
            if (float.IsNaN(m_LoggedSpin) || System.Math.Abs(spin - m_LoggedSpin) >= 0.25f ||
                (spin != m_LoggedSpin && (spin == 0f || System.Math.Abs(spin) == 1f)))
            {
                Debug.Log("Spin axis: " + spin.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture));
                m_LoggedSpin = spin;
            }
            transform.Rotate(new Vector3(0f, 1f, 0f), degreesPerSecond * (1f + spin) * Time.deltaTime);
        }
    }
}
