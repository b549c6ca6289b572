using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The fourth level's script, on the particle system: after the stored number of frames of 1/30 s
    // it logs how many particles are alive and where the first one is, then quits.
    public class ParticleLevel : MonoBehaviour
    {
        public int framesBeforeLog = 30;

        int m_Frames;
        bool m_Quitting;

        static string Format(Vector3 v)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return "(" + v.x.ToString("0.00", invariant) + ", " + v.y.ToString("0.00", invariant) + ", " +
                   v.z.ToString("0.00", invariant) + ")";
        }

        // Frames of a fixed length from the level's start make the count and the position the same
        // on every machine.
        void Awake()
        {
            Time.captureFramerate = 30;
        }

        void Start()
        {
            ParticleSystem system = GetComponent<ParticleSystem>();
            Debug.Log("Particle level: " + name + " is " + (system.isPlaying ? "playing" : "not playing"));
        }

        void Update()
        {
            if (m_Quitting || ++m_Frames < framesBeforeLog)
                return;
            m_Quitting = true;
            ParticleSystem system = GetComponent<ParticleSystem>();
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[system.particleCount];
            int count = system.GetParticles(particles);
            Debug.Log("Particle level: " + system.particleCount + " particles after " + m_Frames + " frames");
            Debug.Log("Particle level: the first particle is at " + (count > 0 ? Format(particles[0].position) : "(none)"));
            Debug.Log("Quitting after " + m_Frames + " frames in level 3");
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
