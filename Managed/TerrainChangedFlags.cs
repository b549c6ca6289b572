using System;

namespace KavraEngine
{
    // What changed in a terrain data, as its users hear in "OnTerrainChanged".
    [Flags]
    public enum TerrainChangedFlags
    {
        HeightsChanged = 1,
        TreesChanged = 2,
        HeightsChangedLODPending = 4,
        FlushAll = 8,
        DetailsDirty = 16,
        DataDestroyed = 256
    }
}
