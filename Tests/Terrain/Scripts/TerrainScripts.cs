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

namespace KavraTests
{
    using System;
    using System.Reflection;
    using KavraEngine;

    // Drives KavraEngine.Terrain components on new game objects and logs what they answer.
    public class TerrainProbe : MonoBehaviour
    {
        static string N(float value) { return EventLog.Number(value); }

        static Terrain NewTerrain(string name)
        {
            return new GameObject(name).AddComponent<Terrain>();
        }

        // The handle field, for the tests that put a stale or made-up number there.
        static readonly FieldInfo s_Handle =
            typeof(Terrain).GetField("m_TerrainInstance", BindingFlags.NonPublic | BindingFlags.Instance);

        static void Sink(object value) { }

        static string Try(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (TargetInvocationException e)
            {
                return Describe(e.InnerException);
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        static string Describe(Exception e)
        {
            if (e is NullReferenceException)
                return "NRE:" + (e.Message == new NullReferenceException().Message ? "" : e.Message);
            return e.GetType().Name + ":" + e.Message;
        }

        void Defaults()
        {
            Terrain t = NewTerrain("Defaults");
            EventLog.Add(string.Join(",", new string[] {
                N(t.heightmapPixelError), t.heightmapMaximumLOD.ToString(), N(t.basemapDistance),
                t.lightmapIndex.ToString(), t.lightmapSize.ToString(), N(t.treeDistance),
                N(t.treeBillboardDistance), N(t.treeCrossFadeLength), t.treeMaximumFullLODCount.ToString(),
                N(t.detailObjectDistance), N(t.detailObjectDensity), t.castShadows.ToString(),
                t.drawTreesAndFoliage.ToString(), ((object)t.materialTemplate == null).ToString(),
                ((object)t.terrainData == null).ToString(), t.editorRenderFlags.ToString() }));
        }

        void RoundTrips()
        {
            Terrain t = NewTerrain("RoundTrips");
            t.heightmapPixelError = -3.5f; t.heightmapMaximumLOD = 2; t.basemapDistance = 12.25f;
            t.lightmapIndex = 4; t.lightmapSize = 77; t.treeDistance = -1.0f; t.treeBillboardDistance = 9.5f;
            t.treeCrossFadeLength = 0.0f; t.treeMaximumFullLODCount = -7; t.detailObjectDistance = 1e6f;
            t.castShadows = false; t.drawTreesAndFoliage = false; t.editorRenderFlags = 2;
            EventLog.Add(string.Join(",", new string[] {
                N(t.heightmapPixelError), t.heightmapMaximumLOD.ToString(), N(t.basemapDistance),
                t.lightmapIndex.ToString(), t.lightmapSize.ToString(), N(t.treeDistance),
                N(t.treeBillboardDistance), N(t.treeCrossFadeLength), t.treeMaximumFullLODCount.ToString(),
                N(t.detailObjectDistance), t.castShadows.ToString(), t.drawTreesAndFoliage.ToString(),
                t.editorRenderFlags.ToString() }));
            foreach (float density in new float[] { 2.0f, -1.0f, 0.25f })
            {
                t.detailObjectDensity = density;
                EventLog.Add(N(t.detailObjectDensity));
            }
        }

        void ActiveTerrains()
        {
            Terrain a = NewTerrain("A");
            EventLog.Add(Terrain.activeTerrain == a ? "active=A" : "active=?");
            Terrain b = NewTerrain("B");
            EventLog.Add(Terrain.activeTerrain == b ? "active=B" : "active=?");
            b.enabled = false;
            EventLog.Add((object)Terrain.activeTerrain == null ? "active=null" : "active=?");
            Terrain[] all = Terrain.activeTerrains;
            EventLog.Add("count=" + all.Length + (all.Length == 1 && all[0] == a ? ":A" : ":?"));
            b.enabled = true;
            a.enabled = false;
            a.enabled = true;
            all = Terrain.activeTerrains;
            EventLog.Add("count=" + all.Length + (Terrain.activeTerrain == a ? " active=A" : " active=?"));
            DestroyTerrain(a);
            DestroyTerrain(b);
        }

        static void DestroyTerrain(Terrain t) { KavraEngine.Object.DestroyImmediate(t.gameObject); }

        void StaleAndMadeUpHandles()
        {
            Terrain t = NewTerrain("Stale");
            // Made before the release, so it cannot take the released terrain's memory.
            Terrain other = NewTerrain("Other");
            IntPtr otherHandle = (IntPtr)s_Handle.GetValue(other);
            IntPtr live = (IntPtr)s_Handle.GetValue(t);
            t.treeDistance = 10.0f;
            // A number no native terrain has: every call refuses it and nothing changes.
            s_Handle.SetValue(t, new IntPtr(live.ToInt64() + 8));
            EventLog.Add(Try(() => { t.treeDistance = 3.0f; }));
            EventLog.Add(Try(() => { t.SampleHeight(new Vector3(0, 0, 0)); }));
            EventLog.Add(Try(() => { t.Flush(); }));
            s_Handle.SetValue(t, live);
            EventLog.Add(N(t.treeDistance));
            KavraEngine.Object.DestroyImmediate(t.gameObject);
            // After the destroy released it, the old handle is refused, and a second release does nothing.
            s_Handle.SetValue(other, live);
            EventLog.Add(Try(() => { Sink(other.treeDistance); }));
            EventLog.Add(Try(() => { typeof(Terrain).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance)
                .Invoke(other, new object[] { live }); }));
            s_Handle.SetValue(other, otherHandle);
            EventLog.Add(N(other.treeDistance));
            KavraEngine.Object.DestroyImmediate(other.gameObject);
        }

        void Neighbours()
        {
            Terrain a = NewTerrain("A");
            Terrain b = NewTerrain("B");
            IntPtr handleA = (IntPtr)s_Handle.GetValue(a);
            IntPtr handleB = (IntPtr)s_Handle.GetValue(b);
            MethodInfo setNeighbors = typeof(Terrain).GetMethod("Internal_SetNeighbors",
                BindingFlags.NonPublic | BindingFlags.Instance);
            // Unknown neighbour handles count as none; the terrain's own handle must be live.
            setNeighbors.Invoke(a, new object[] { handleA, handleB, new IntPtr(12345), IntPtr.Zero, new IntPtr(-64) });
            a.SetNeighbors(b, null, b, null);
            EventLog.Add(Try(() => { setNeighbors.Invoke(a, new object[] { new IntPtr(12345), handleA, handleA, handleA, handleA }); }));
            EventLog.Add(handleA != handleB ? "distinct" : "same");
            KavraEngine.Object.DestroyImmediate(b.gameObject);
            KavraEngine.Object.DestroyImmediate(a.gameObject);
        }

        void Heights()
        {
            Terrain t = NewTerrain("Heights");
            EventLog.Add(N(t.SampleHeight(new Vector3(1, 2, 3))));
            t.transform.position = new Vector3(5, 6, 7);
            Vector3 p = t.GetPosition();
            EventLog.Add(N(p.x) + "," + N(p.y) + "," + N(p.z));
            t.ApplyDelayedHeightmapModification();
            t.AddTreeInstance(new TreeInstance());
            KavraEngine.Object.DestroyImmediate(t.gameObject);
        }

        void Trees()
        {
            Tree tree = new GameObject("Tree").AddComponent<Tree>();
            tree.data = tree;
            EventLog.Add(((object)tree.data == null).ToString());
            KavraEngine.Object.DestroyImmediate(tree);
            EventLog.Add(Try(() => { Sink(tree.data); }));
            EventLog.Add(Try(() => { tree.data = null; }));
        }

        void Wind()
        {
            WindZone zone = new GameObject("Wind").AddComponent<WindZone>();
            zone.mode = WindZoneMode.Spherical; zone.radius = 3.5f; zone.windMain = -2.0f;
            zone.windTurbulence = 0.25f; zone.windPulseMagnitude = 7.0f; zone.windPulseFrequency = -0.5f;
            EventLog.Add(zone.mode + "," + N(zone.radius) + "," + N(zone.windMain) + "," + N(zone.windTurbulence) + "," +
                         N(zone.windPulseMagnitude) + "," + N(zone.windPulseFrequency));
            KavraEngine.Object.DestroyImmediate(zone);
            EventLog.Add(Try(() => { Sink(zone.radius); }));
            EventLog.Add(Try(() => { zone.windMain = 1.0f; }));
        }
    }
}
