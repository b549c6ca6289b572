using KavraEngine;

namespace KavraTests
{
    // Logs the messages a camera sends to the behaviours of its own game object.
    public class CameraMessageLogger : MonoBehaviour
    {
        void OnPreCull() { EventLog.Add("preCull"); }
        void OnPreRender() { EventLog.Add("preRender"); }
        void OnPostRender() { EventLog.Add("postRender"); }
    }

    // Any enabled behaviour hears OnRenderObject after each camera's scene is drawn.
    public class RenderObjectLogger : MonoBehaviour
    {
        void OnRenderObject() { EventLog.Add("renderObject"); }
    }
}
