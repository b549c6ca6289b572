using KavraEngine;

namespace KavraTests
{
    // Logs the visibility messages its renderer's game object receives.
    public class VisibilityLogger : MonoBehaviour
    {
        void OnBecameVisible() { EventLog.Add("visible"); }
        void OnBecameInvisible() { EventLog.Add("invisible"); }
        void OnWillRenderObject() { EventLog.Add("willRender"); }
    }
}
