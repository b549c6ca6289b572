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

namespace KavraTests
{
    using System;
    using KavraEngine;

    // Drives KavraEngine.TerrainData made from scripts and logs what it answers.
    public class TerrainDataProbe : MonoBehaviour
    {
        static string N(float value) { return EventLog.Number(value); }

        static string Try(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        void Fresh()
        {
            TerrainData data = new TerrainData();
            float[,] all = data.GetHeights(0, 0, data.heightmapWidth, data.heightmapHeight);
            float sum = 0;
            foreach (float h in all)
                sum += h;
            EventLog.Add(data.heightmapWidth + "x" + data.heightmapHeight + ":" + all.GetLength(0) + "x" + all.GetLength(1) +
                         ":" + N(sum) + ":" + data.heightmapResolution);
            EventLog.Add((data.detailWidth == data.detailResolution && data.detailHeight == data.detailResolution) + "," +
                         (data.alphamapWidth == data.alphamapResolution && data.alphamapHeight == data.alphamapResolution));
            KavraEngine.Object.DestroyImmediate(data);
        }

        void HeightWrites()
        {
            TerrainData data = new TerrainData();
            data.size = new Vector3(32, 100, 32);
            foreach (float value in new float[] { 0.5f, 0.25f, -0.1f, float.NaN, 1.5f, 1.0f })
            {
                data.SetHeights(3, 4, new float[,] { { value } });
                EventLog.Add(N(data.GetHeights(3, 4, 1, 1)[0, 0] * 32766.0f) + "/" + N(data.GetHeight(3, 4)));
            }
            data.SetHeightsDelayLOD(0, 0, new float[,] { { 0.5f, 0.5f } });
            EventLog.Add(N(data.GetHeights(0, 0, 2, 1)[0, 1]));
            KavraEngine.Object.DestroyImmediate(data);
        }

        void OutOfBounds()
        {
            TerrainData data = new TerrainData();
            EventLog.Add(Try(() => data.GetHeights(-1, 0, 1, 1)));
            EventLog.Add(Try(() => data.GetHeights(1, 0, 33, 1)));
            EventLog.Add(Try(() => data.SetHeights(0, 32, new float[,] { { 0.5f }, { 0.5f } })));
            EventLog.Add(N(data.GetHeight(0, 32)));
            KavraEngine.Object.DestroyImmediate(data);
            // The sign test comes before the asset is looked up; the rest after.
            EventLog.Add(Try(() => data.GetHeights(0, -1, 1, 1)));
            EventLog.Add(Try(() => data.GetHeights(0, 0, 1, 1)).StartsWith("NullReferenceException").ToString());
        }

        void ShortArrays()
        {
            TerrainData data = new TerrainData();
            MethodCaller call = new MethodCaller(data);
            EventLog.Add(call.Invoke("Internal_SetHeights", 0, 0, 4, 4, new float[2, 2] { { 1, 1 }, { 1, 1 } }));
            EventLog.Add(call.Invoke("Internal_SetHeightsDelayLOD", 0, 0, 3, 1, new float[1, 2] { { 1, 1 } }));
            EventLog.Add(N(data.GetHeight(0, 0)) + "," + N(data.GetHeight(1, 0)));
            data.SetDetailResolution(16, 8);
            EventLog.Add(call.Invoke("Internal_SetDetailLayer", 0, 0, 4, 4, 0, new int[1, 1] { { 3 } }));
            // Without splat layers a 2 x 2 rectangle needs no weights at all.
            EventLog.Add(call.Invoke("Internal_SetAlphamaps", 0, 0, 2, 2, new float[0, 0, 0]));
            KavraEngine.Object.DestroyImmediate(data);
        }

        // The array calls' fuzz driver on generated inputs (random lengths and bytes): none may
        // crash or leave a height outside 0..1; the calls whose arrays fall short raise.
        void ArrayCallsOnGeneratedInputs()
        {
            System.Random random = new System.Random(81);
            int refused = 0, inputs = 0;
            for (; inputs < 300; ++inputs)
            {
                byte[] input = new byte[random.Next(1, 400)];
                random.NextBytes(input);
                refused += KavraFuzz.TerrainArrayCalls.Run(input);
            }
            EventLog.Add(inputs + " inputs, " + (refused > 0 ? "some" : "no") + " calls refused");
        }

        void Settings()
        {
            TerrainData data = new TerrainData();
            data.size = new Vector3(64, 20, 128);
            Vector3 size = data.size;
            Vector3 scale = data.heightmapScale;
            EventLog.Add(N(size.x) + "," + N(size.y) + "," + N(size.z) + ";" + N(scale.x) + "," + N(scale.y) + "," + N(scale.z));
            data.heightmapResolution = 500;
            EventLog.Add(data.heightmapWidth + "," + data.heightmapHeight);
            data.wavingGrassStrength = 0.125f; data.wavingGrassAmount = 0.375f; data.wavingGrassSpeed = -0.625f;
            data.wavingGrassTint = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            Color tint = data.wavingGrassTint;
            EventLog.Add(N(data.wavingGrassStrength) + "," + N(data.wavingGrassAmount) + "," + N(data.wavingGrassSpeed) + "," +
                         N(tint.r) + "," + N(tint.g) + "," + N(tint.b) + "," + N(tint.a));
            data.SetDetailResolution(64, 16);
            EventLog.Add(data.detailResolution + "," + data.detailResolutionPerPatch);
            GameObject user = new GameObject("User");
            data.AddUser(user);
            EventLog.Add(data.HasUser(user) + "," + data.HasUser(null));
            data.RemoveUser(user);
            EventLog.Add(data.HasUser(user).ToString());
            EventLog.Add(data.HasTreeInstances() + "," + data.RemoveTrees(new Vector2(0.5f, 0.5f), 0.1f, -1) + "," +
                         data.treeInstances.Length);
            data.RemoveTreePrototype(0);
            data.RemoveDetailPrototype(0);
            EventLog.Add(Try(() => { data.treeInstances = null; }));
            KavraEngine.Object.DestroyImmediate(user);
            KavraEngine.Object.DestroyImmediate(data);
        }
    }

    // Calls a private method of the engine class by name, reporting the exception it raised.
    public class MethodCaller
    {
        readonly object m_Target;
        public MethodCaller(object target) { m_Target = target; }
        public string Invoke(string name, params object[] arguments)
        {
            try
            {
                m_Target.GetType().GetMethod(name, System.Reflection.BindingFlags.NonPublic |
                    System.Reflection.BindingFlags.Instance).Invoke(m_Target, arguments);
                return "ok";
            }
            catch (System.Reflection.TargetInvocationException e)
            {
                return e.InnerException.GetType().Name;
            }
        }
    }
}

namespace KavraTests
{
    using System;
    using KavraEngine;

    public class TerrainPrototypeProbe : MonoBehaviour
    {
        static string N(float value) { return EventLog.Number(value); }

        void Prototypes()
        {
            TerrainData data = new TerrainData();
            GameObject grass = new GameObject("Grass");
            DetailPrototype detail = new DetailPrototype();
            detail.prototype = grass; detail.healthyColor = new Color(0.25f, 0.5f, 0.75f, 1);
            detail.dryColor = new Color(1, 0.5f, 0, 0.5f); detail.minWidth = 0.5f; detail.maxWidth = 3;
            detail.minHeight = 0.25f; detail.maxHeight = 4; detail.noiseSpread = 2; detail.bendFactor = 0.125f;
            detail.renderMode = DetailRenderMode.VertexLit; detail.usePrototypeMesh = true;
            data.detailPrototypes = new DetailPrototype[] { detail };
            DetailPrototype back = data.detailPrototypes[0];
            EventLog.Add((back.prototype == grass) + "," + ((object)back.prototypeTexture == null) + "," +
                         N(back.healthyColor.g) + "," + N(back.dryColor.a) + "," + N(back.minWidth) + "," + N(back.maxWidth) + "," +
                         N(back.minHeight) + "," + N(back.maxHeight) + "," + N(back.noiseSpread) + "," + N(back.bendFactor) + "," +
                         back.renderMode + "," + back.usePrototypeMesh + "," + (back != detail));

            TreePrototype tree = new TreePrototype();
            tree.prefab = grass; tree.bendFactor = 0.75f;
            data.treePrototypes = new TreePrototype[] { tree, new TreePrototype() };
            TreePrototype[] trees = data.treePrototypes;
            EventLog.Add(trees.Length + "," + (trees[0].prefab == grass) + "," + N(trees[0].bendFactor) + "," +
                         ((object)trees[1].prefab == null));

            SplatPrototype splat = new SplatPrototype();
            splat.tileSize = new Vector2(4, 8); splat.tileOffset = new Vector2(1, 2);
            data.splatPrototypes = new SplatPrototype[] { splat, new SplatPrototype() };
            SplatPrototype[] splats = data.splatPrototypes;
            EventLog.Add(splats.Length + "," + data.alphamapLayers + "," + N(splats[0].tileSize.y) + "," + N(splats[0].tileOffset.x) + "," +
                         N(splats[1].tileSize.x));
            data.splatPrototypes = null;
            EventLog.Add(data.splatPrototypes.Length.ToString());

            try
            {
                data.treePrototypes = new TreePrototype[] { tree, null };
            }
            catch (NullReferenceException e)
            {
                EventLog.Add(e.Message + ":" + data.treePrototypes.Length);
            }
            KavraEngine.Object.DestroyImmediate(data);
            try
            {
                data.detailPrototypes = new DetailPrototype[] { null };
            }
            catch (NullReferenceException e)
            {
                EventLog.Add(e.Message);
            }
            KavraEngine.Object.DestroyImmediate(grass);
        }
    }
}
