using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The third level's script, on the crate: at the start it looks down for the floor and logs how
    // far below the crate's bottom it lies; the crate falls onto the floor; its first contact is
    // logged (the collider it hit and the contact's normal) and the particle level is loaded. A crate
    // that has not landed after the stored time quits the game. When the game was asked for a screenshot,
    // the level's first frame is written beside it (the file name of KAVRA_SAMPLE_SCREENSHOT with
    // "-level2" before its extension), showing the crate above its floor beside the flag on its pole.
    public class CrateLevel : MonoBehaviour
    {
        public float secondsBeforeGivingUp = 5.0f;

        float m_Started;
        bool m_Landed;
        bool m_Quitting;
        int m_Frames;

        static string Format(Vector3 v)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return "(" + v.x.ToString("0.0", invariant) + ", " + v.y.ToString("0.0", invariant) + ", " +
                   v.z.ToString("0.0", invariant) + ")";
        }

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
        }

        void Start()
        {
            m_Started = Time.time;
            Debug.Log("Crate level: the crate drops from " + Format(transform.position));
            // From just under the crate's unit box, so the ray does not start inside the crate.
            const float skin = 0.01f;
            Vector3 position = transform.position;
            Vector3 origin = new Vector3(position.x, position.y - 0.5f - skin, position.z);
            RaycastHit hit;
            if (Physics.Raycast(origin, new Vector3(0.0f, -1.0f, 0.0f), out hit))
                Debug.Log("Crate raycast down: " + hit.collider.name + " is " +
                          (hit.distance + skin).ToString("0.00", CultureInfo.InvariantCulture) + " below the crate");
            else
                Debug.Log("Crate raycast down: no floor below the crate");
        }

        void OnCollisionEnter(Collision collision)
        {
            if (m_Landed)
                return;
            m_Landed = true;
            ContactPoint[] contacts = collision.contacts;
            string normal = contacts.Length > 0 ? Format(contacts[0].normal) : "(none)";
            Debug.Log("Crate OnCollisionEnter: hit " + collision.collider.name + ", contact normal " + normal);
        }

        void Update()
        {
            if (++m_Frames == 1)
            {
                string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
                if (!string.IsNullOrEmpty(shot))
                {
                    int dot = shot.LastIndexOf('.');
                    int slash = shot.LastIndexOf('/');
                    string levelShot = dot > slash ? shot.Substring(0, dot) + "-level2" + shot.Substring(dot) : shot + "-level2";
                    Application.CaptureScreenshot(levelShot);
                    Debug.Log("Screenshot requested: " + levelShot);
                }
            }
            if (m_Quitting || (!m_Landed && Time.time - m_Started < secondsBeforeGivingUp))
                return;
            m_Quitting = true;
            if (!m_Landed)
            {
                Debug.Log("Quitting: the crate never landed in level 2");
                Application.Quit();
                return;
            }
            Debug.Log("Loading level 3 after the crate landed in level 2");
            // The particle level counts frames of 1/30 s from its first one; set here, that frame's
            // length is already fixed, not whatever the frame of the load took on a slow machine.
            Time.captureFramerate = 30;
            LevelWatch.LoadLevel(3);
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
