using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The fourth level's script, on the particle system: after the stored number of frames of 1/30 s
    // it logs how many particles are alive and where the first one is, and how many the splashes
    // hold, and asks for a screenshot when the game was started with one; once the smoke puff has
    // destroyed itself it loads the procedural level.
    public class ParticleLevel : MonoBehaviour
    {
        public int framesBeforeLog = 30;

        int m_Frames;
        bool m_Logged;
        bool m_Quitting;

        static string Format(Vector3 v)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return "(" + v.x.ToString("0.00", invariant) + ", " + v.y.ToString("0.00", invariant) + ", " +
                   v.z.ToString("0.00", invariant) + ")";
        }

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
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
            if (m_Logged)
            {
                // The puff's animator destroys it after its last particle; a puff that never goes
                // does not keep the game running.
                if (GameObject.Find("Smoke Puff") != null && m_Frames < framesBeforeLog * 5)
                    return;
                m_Quitting = true;
                Debug.Log("Loading level 4 after " + m_Frames + " frames in level 3");
                LevelWatch.LoadLevel(4);
                return;
            }
            m_Logged = true;
            ParticleSystem system = GetComponent<ParticleSystem>();
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[system.particleCount];
            int count = system.GetParticles(particles);
            Debug.Log("Particle level: " + system.particleCount + " particles after " + m_Frames + " frames");
            Debug.Log("Particle level: the first particle is at " + (count > 0 ? Format(particles[0].position) : "(none)"));
            GameObject splash = GameObject.Find("Splash");
            if (splash != null)
                Debug.Log("Particle level: the splashes hold " + splash.GetComponent<ParticleSystem>().particleCount + " particles");
            // Asked for a screenshot: this frame is written beside it, "-level3" before its extension.
            string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
            if (!string.IsNullOrEmpty(shot))
            {
                int dot = shot.LastIndexOf('.');
                int slash = shot.LastIndexOf('/');
                string levelShot = dot > slash ? shot.Substring(0, dot) + "-level3" + shot.Substring(dot) : shot + "-level3";
                Application.CaptureScreenshot(levelShot);
                Debug.Log("Screenshot requested: " + levelShot);
            }
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }

    // On the fountain: its particles hit the floor (the world collision), and the first message of a
    // collision is logged with the game object hit.
    public class ParticleCollisionLogger : MonoBehaviour
    {
        bool m_Heard;

        void OnParticleCollision(GameObject other)
        {
            if (m_Heard)
                return;
            m_Heard = true;
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[16];
            int count = GetComponent<ParticleSystem>().GetCollisionEvents(other, events);
            Debug.Log("Particle level: " + name + "'s particles hit " + other.name + " (" + count + " events, normal " +
                      (count > 0 ? Format(events[0].normal) : "none") + ")");
        }

        static string Format(Vector3 v)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return "(" + v.x.ToString("0.0", invariant) + ", " + v.y.ToString("0.0", invariant) + ", " +
                   v.z.ToString("0.0", invariant) + ")";
        }
    }

    // On the smoke puff, a one-shot legacy emitter whose animator destroys the game object once its
    // particles are gone: it logs the count every frame while it lives.
    public class SmokePuff : MonoBehaviour
    {
        int m_Frames;

        void Update()
        {
            ++m_Frames;
            Debug.Log("Smoke puff: " + GetComponent<ParticleEmitter>().particleCount + " particles in frame " + m_Frames);
        }

        void OnDestroy()
        {
            Debug.Log("Smoke puff: gone after " + m_Frames + " frames");
        }
    }
}
