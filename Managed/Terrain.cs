using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // One tree on a terrain: position normalised to the terrain, scales, colours and prototype.
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeInstance
    {
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        public Color32 color;
        public Color32 lightmapColor;
        public int prototypeIndex;
    }

    // The script side of a terrain: it owns one native terrain through a handle, made on first use
    // and released when the component is destroyed. The stored fields are what a level file gives
    // the terrain (its data above all); the new native terrain takes them, and the setters keep
    // them up to date.
    public sealed class Terrain : MonoBehaviour
    {
        [SerializeField] TerrainData m_TerrainData;
        [SerializeField] float m_TreeDistance = 5000.0f;
        [SerializeField] float m_TreeBillboardDistance = 50.0f;
        [SerializeField] float m_TreeCrossFadeLength = 5.0f;
        [SerializeField] int m_TreeMaximumFullLODCount = 50;
        [SerializeField] float m_DetailObjectDistance = 80.0f;
        [SerializeField] float m_DetailObjectDensity = 1.0f;
        [SerializeField] float m_HeightmapPixelError = 5.0f;
        [SerializeField] int m_HeightmapMaximumLOD = 0;
        [SerializeField] float m_BasemapDistance = 1000.0f;
        [SerializeField] int m_LightmapIndex = -1;
        [SerializeField] bool m_CastShadows = true;
        [SerializeField] Material m_MaterialTemplate;

        IntPtr m_TerrainInstance;

        IntPtr InstanceObject
        {
            get
            {
                if (m_TerrainInstance == IntPtr.Zero)
                {
                    m_TerrainInstance = Construct();
                    ApplyStoredSettings(m_TerrainInstance);
                }
                return m_TerrainInstance;
            }
        }

        void ApplyStoredSettings(IntPtr terrain)
        {
            Internal_SetTerrainData(terrain, m_TerrainData);
            Internal_SetTreeDistance(terrain, m_TreeDistance);
            Internal_SetTreeBillboardDistance(terrain, m_TreeBillboardDistance);
            Internal_SetTreeCrossFadeLength(terrain, m_TreeCrossFadeLength);
            Internal_SetTreeMaximumFullLODCount(terrain, m_TreeMaximumFullLODCount);
            Internal_SetDetailObjectDistance(terrain, m_DetailObjectDistance);
            Internal_SetDetailObjectDensity(terrain, m_DetailObjectDensity);
            Internal_SetHeightmapPixelError(terrain, m_HeightmapPixelError);
            Internal_SetHeightmapMaximumLOD(terrain, m_HeightmapMaximumLOD);
            Internal_SetBasemapDistance(terrain, m_BasemapDistance);
            Internal_SetLightmapIndex(terrain, m_LightmapIndex);
            Internal_SetCastShadows(terrain, m_CastShadows);
            Internal_SetMaterialTemplate(terrain, m_MaterialTemplate);
        }

        public TerrainData terrainData
        {
            get { return Internal_GetTerrainData(InstanceObject); }
            set { m_TerrainData = value; Internal_SetTerrainData(InstanceObject, value); }
        }
        public float treeDistance
        {
            get { return Internal_GetTreeDistance(InstanceObject); }
            set { m_TreeDistance = value; Internal_SetTreeDistance(InstanceObject, value); }
        }
        public float treeBillboardDistance
        {
            get { return Internal_GetTreeBillboardDistance(InstanceObject); }
            set { m_TreeBillboardDistance = value; Internal_SetTreeBillboardDistance(InstanceObject, value); }
        }
        public float treeCrossFadeLength
        {
            get { return Internal_GetTreeCrossFadeLength(InstanceObject); }
            set { m_TreeCrossFadeLength = value; Internal_SetTreeCrossFadeLength(InstanceObject, value); }
        }
        public int treeMaximumFullLODCount
        {
            get { return Internal_GetTreeMaximumFullLODCount(InstanceObject); }
            set { m_TreeMaximumFullLODCount = value; Internal_SetTreeMaximumFullLODCount(InstanceObject, value); }
        }
        public float detailObjectDistance
        {
            get { return Internal_GetDetailObjectDistance(InstanceObject); }
            set { m_DetailObjectDistance = value; Internal_SetDetailObjectDistance(InstanceObject, value); }
        }
        public float detailObjectDensity
        {
            get { return Internal_GetDetailObjectDensity(InstanceObject); }
            set { Internal_SetDetailObjectDensity(InstanceObject, value); m_DetailObjectDensity = Internal_GetDetailObjectDensity(InstanceObject); }
        }
        public float heightmapPixelError
        {
            get { return Internal_GetHeightmapPixelError(InstanceObject); }
            set { m_HeightmapPixelError = value; Internal_SetHeightmapPixelError(InstanceObject, value); }
        }
        public int heightmapMaximumLOD
        {
            get { return Internal_GetHeightmapMaximumLOD(InstanceObject); }
            set { m_HeightmapMaximumLOD = value; Internal_SetHeightmapMaximumLOD(InstanceObject, value); }
        }
        public float basemapDistance
        {
            get { return Internal_GetBasemapDistance(InstanceObject); }
            set { m_BasemapDistance = value; Internal_SetBasemapDistance(InstanceObject, value); }
        }
        public int lightmapIndex
        {
            get { return Internal_GetLightmapIndex(InstanceObject); }
            set { m_LightmapIndex = value; Internal_SetLightmapIndex(InstanceObject, value); }
        }
        public int lightmapSize
        {
            get { return Internal_GetLightmapSize(InstanceObject); }
            set { Internal_SetLightmapSize(InstanceObject, value); }
        }
        public bool castShadows
        {
            get { return Internal_GetCastShadows(InstanceObject); }
            set { m_CastShadows = value; Internal_SetCastShadows(InstanceObject, value); }
        }
        public Material materialTemplate
        {
            get { return Internal_GetMaterialTemplate(InstanceObject); }
            set { m_MaterialTemplate = value; Internal_SetMaterialTemplate(InstanceObject, value); }
        }
        public bool drawTreesAndFoliage
        {
            get { return Internal_GetDrawTreesAndFoliage(InstanceObject); }
            set { Internal_SetDrawTreesAndFoliage(InstanceObject, value); }
        }
        public int editorRenderFlags
        {
            get { return GetEditorRenderFlags(InstanceObject); }
            set { SetEditorRenderFlags(InstanceObject, value); }
        }

        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_Internal_SampleHeight(this, InstanceObject, ref worldPosition); }
        public void ApplyDelayedHeightmapModification() { Internal_ApplyDelayedHeightmapModification(InstanceObject); }
        public void AddTreeInstance(TreeInstance instance) { INTERNAL_CALL_Internal_AddTreeInstance(this, InstanceObject, ref instance); }
        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            Internal_SetNeighbors(InstanceObject, HandleOf(left), HandleOf(top), HandleOf(right), HandleOf(bottom));
        }
        public Vector3 GetPosition() { return Internal_GetPosition(InstanceObject); }
        public void Flush() { Internal_Flush(InstanceObject); }
        internal void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_Internal_RemoveTrees(this, InstanceObject, ref position, radius, prototypeIndex);
        }

        static IntPtr HandleOf(Terrain terrain) { return (object)terrain == null ? IntPtr.Zero : terrain.InstanceObject; }

        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Terrain[] activeTerrains { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        void OnEnable() { Internal_OnEnable(InstanceObject); }
        void OnDisable() { Internal_OnDisable(InstanceObject); }
        void OnDestroy()
        {
            IntPtr handle = m_TerrainInstance;
            m_TerrainInstance = IntPtr.Zero;
            Cleanup(handle);
        }
        void OnTerrainChanged(TerrainChangedFlags flags) { Internal_OnTerrainChanged(InstanceObject, flags); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetEditorRenderFlags(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetEditorRenderFlags(IntPtr terrain, int flags);
        [MethodImpl(MethodImplOptions.InternalCall)] extern TerrainData Internal_GetTerrainData(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetTerrainData(IntPtr terrain, TerrainData data);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetTreeDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetTreeDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetTreeBillboardDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetTreeBillboardDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetTreeCrossFadeLength(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetTreeCrossFadeLength(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetTreeMaximumFullLODCount(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetTreeMaximumFullLODCount(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetDetailObjectDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetDetailObjectDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetDetailObjectDensity(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetDetailObjectDensity(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetHeightmapPixelError(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetHeightmapPixelError(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetHeightmapMaximumLOD(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetHeightmapMaximumLOD(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_GetBasemapDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetBasemapDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetLightmapIndex(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetLightmapIndex(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetLightmapSize(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetLightmapSize(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_GetCastShadows(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetCastShadows(IntPtr terrain, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Material Internal_GetMaterialTemplate(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetMaterialTemplate(IntPtr terrain, Material material);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_GetDrawTreesAndFoliage(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetDrawTreesAndFoliage(IntPtr terrain, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_Internal_SampleHeight(Terrain self, IntPtr terrain, ref Vector3 worldPosition);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_ApplyDelayedHeightmapModification(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_AddTreeInstance(Terrain self, IntPtr terrain, ref TreeInstance tree);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetNeighbors(IntPtr terrain, IntPtr left, IntPtr top, IntPtr right, IntPtr bottom);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Vector3 Internal_GetPosition(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Flush(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_RemoveTrees(Terrain self, IntPtr terrain, ref Vector2 position, float radius, int prototypeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_OnTerrainChanged(IntPtr terrain, TerrainChangedFlags flags);
        [MethodImpl(MethodImplOptions.InternalCall)] extern IntPtr Construct();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_OnEnable(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_OnDisable(IntPtr terrain);
    }

    // A tree's component; its data is not reachable from scripts.
    public sealed class Tree : Component
    {
        public extern Object data
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public enum WindZoneMode
    {
        Directional = 0,
        Spherical = 1
    }

    // Wind that bends trees and grass: everywhere (directional) or within a radius.
    public sealed class WindZone : Behaviour
    {
        public extern WindZoneMode mode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windMain { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windTurbulence { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windPulseMagnitude { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windPulseFrequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
