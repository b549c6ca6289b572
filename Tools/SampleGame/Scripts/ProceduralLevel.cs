using KavraEngine;

namespace KavraSample
{
    // The fifth level's script, on a quad with a procedural checker material: it sets the checker's
    // colour to green, rebuilds the texture at once and logs texels read back from it, then after a
    // few frames asks for a screenshot when the game was started with one, and moves on (to the
    // stored next level, or quits).
    public class ProceduralLevel : MonoBehaviour
    {
        public int nextLevel = -1;

        int m_Frames;

        static string Bytes(Color32 c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
        }

        void Start()
        {
            ProceduralMaterial material = GetComponent<Renderer>().sharedMaterial as ProceduralMaterial;
            if (material == null)
            {
                Debug.Log("Procedural level: the quad's material is not procedural");
                return;
            }
            material.SetProceduralColor("colour", new Color(0, 1, 0, 1));
            material.RebuildTexturesImmediately();
            ProceduralTexture texture = material.GetGeneratedTexture("Checker_Diffuse");
            Color32[] texels = texture.GetPixels32(0, 0, 8, 8);
            Debug.Log("Procedural level: " + texels.Length + " texels, (0, 0) " + Bytes(texels[0]) + ", (6, 1) " +
                      Bytes(texels[8 + 6]) + ", generated " + texture.HasBeenGenerated());
        }

        void Update()
        {
            if (++m_Frames == 3)
            {
                string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
                if (!string.IsNullOrEmpty(shot))
                {
                    int dot = shot.LastIndexOf('.');
                    int slash = shot.LastIndexOf('/');
                    string levelShot = dot > slash ? shot.Substring(0, dot) + "-level4" + shot.Substring(dot) : shot + "-level4";
                    Application.CaptureScreenshot(levelShot);
                    Debug.Log("Screenshot requested: " + levelShot);
                }
            }
            if (m_Frames == 6)
            {
                if (nextLevel >= 0)
                {
                    Debug.Log("Loading level " + nextLevel + " after " + m_Frames + " frames in level 4");
                    LevelWatch.LoadLevel(nextLevel);
                    return;
                }
                Debug.Log("Quitting after " + m_Frames + " frames in level 4");
                Application.Quit();
            }
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
