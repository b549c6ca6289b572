using KavraEngine;

namespace KavraTests
{
    // Logs every change notice of the terrain data it uses, as the flags' number.
    public class TerrainListener : MonoBehaviour
    {
        void OnTerrainChanged(TerrainChangedFlags flags)
        {
            EventLog.Add(((int)flags).ToString());
            if ((flags & TerrainChangedFlags.DataDestroyed) != 0)
                EventLog.Add("destroyed");
        }
    }
}
