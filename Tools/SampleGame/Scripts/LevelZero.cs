using System.Collections;
using KavraEngine;

namespace KavraSample
{
    // The first level's script: a greeting from its stored field, the first Update, three ticks of a
    // repeating invoke, then a coroutine that waits (for a click on the run counter's button too, when
    // KAVRA_SAMPLE_WAIT_FOR_CLICK is set) and loads level 1. Each step starts the next, so
    // the log keeps this order whatever the frame times are. It also places the point light "Lamp"
    // before the first frame (and swings it after that frame), sets the ambient light and logs the
    // lamp's intensity and the main camera's width in pixels.
    public class LevelZero : MonoBehaviour
    {
        public string greeting = "(not stored)";
        public int ticksBeforeWait = 1;
        public float waitSeconds = 1.0f;

        // Where the lamp stands in the first frame (the end-to-end test computes its light from it).
        static readonly Vector3 kLampStart = new Vector3(3.6f, -1.0f, 0.4f);

        int m_Updates;
        int m_Ticks;
        Transform m_Lamp;

        void Start()
        {
            Debug.Log(greeting);
            Debug.Log("Level 0 started: " + Application.loadedLevel + " of " + Application.levelCount +
                      " levels, " + transform.childCount + " child (" + transform.GetChild(0).name + ")");
            InvokeRepeating("Tick", 0.01f, 0.01f);

            RenderSettings.ambientLight = new Color(0.2f, 0.2f, 0.2f, 1.0f);
            GameObject lamp = GameObject.Find("Lamp");
            Light lampLight = lamp != null ? lamp.GetComponent<Light>() : null;
            if (lampLight != null)
            {
                m_Lamp = lamp.transform;
                m_Lamp.position = kLampStart;
                Debug.Log("Lamp at " + Format(m_Lamp.position) + ", intensity " + Format(lampLight.intensity) +
                          ", range " + Format(lampLight.range));
            }
            Camera main = Camera.main;
            Debug.Log("Main camera: " + (main != null ? main.name + ", " + main.pixelWidth + " x " + main.pixelHeight + " pixels" : "(none)"));
        }

        static string Format(float value)
        {
            return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
        }

        static string Format(Vector3 v)
        {
            return "(" + Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z) + ")";
        }

        void Update()
        {
            if (m_Lamp != null && m_Updates > 0)
                m_Lamp.position = new Vector3(kLampStart.x, kLampStart.y, kLampStart.z + 0.5f * (float)System.Math.Sin(0.1 * m_Updates));
            if (m_Updates++ != 0)
                return;
            Debug.Log("First Update in level 0");
            // scripts/run --screenshot asks for a picture of the first frame.
            string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
            if (!string.IsNullOrEmpty(shot))
            {
                Application.CaptureScreenshot(shot);
                Debug.Log("Screenshot requested: " + shot);
            }
        }

        void Tick()
        {
            ++m_Ticks;
            Debug.Log("Tick " + m_Ticks);
            if (m_Ticks < ticksBeforeWait)
                return;
            CancelInvoke("Tick");
            StartCoroutine(WaitThenLoad());
        }

        IEnumerator WaitThenLoad()
        {
            // The GUI test clicks the run counter's button before the game moves on.
            if (!string.IsNullOrEmpty(System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_WAIT_FOR_CLICK")))
            {
                Debug.Log("Waiting for the button");
                while (!RunCounter.buttonClicked)
                    yield return null;
            }
            float start = Time.time;
            yield return new WaitForSeconds(waitSeconds);
            Debug.Log("Waited " + waitSeconds + " s (at least " + (Time.time - start >= waitSeconds) + ")");
            Debug.Log("Loading level 1");
            LevelWatch.LoadLevel(1);
        }
    }
}
