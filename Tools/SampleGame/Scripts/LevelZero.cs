using System.Collections;
using KavraEngine;

namespace KavraSample
{
    // The first level's script: a greeting from its stored field, the first Update, three ticks of a
    // repeating invoke, then a coroutine that waits (for a click on the run counter's button too, when
    // KAVRA_SAMPLE_WAIT_FOR_CLICK is set) and loads level 1. Each step starts the next, so
    // the log keeps this order whatever the frame times are.
    public class LevelZero : MonoBehaviour
    {
        public string greeting = "(not stored)";
        public int ticksBeforeWait = 1;
        public float waitSeconds = 1.0f;

        int m_Updates;
        int m_Ticks;

        void Start()
        {
            Debug.Log(greeting);
            Debug.Log("Level 0 started: " + Application.loadedLevel + " of " + Application.levelCount +
                      " levels, " + transform.childCount + " child (" + transform.GetChild(0).name + ")");
            InvokeRepeating("Tick", 0.01f, 0.01f);
        }

        void Update()
        {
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
            Application.LoadLevel(1);
        }
    }
}
