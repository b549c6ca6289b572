using KavraEngine;

namespace KavraTests
{
    // Reads and changes the lens flare on its own game object.
    public class LensFlareTuner : MonoBehaviour
    {
        void Start()
        {
            LensFlare lens = (LensFlare)GetComponent(typeof(LensFlare));
            EventLog.Add("speed=" + lens.fadeSpeed + " brightness=" + lens.brightness + " flare=" + (lens.flare != null));
            lens.fadeSpeed = 6.0f;
            lens.brightness = 0.5f;
            lens.color = new Color(1.0f, 0.5f, 0.25f, 1.0f);
            lens.flare = null;
        }
    }
}
