using KavraEngine;

namespace KavraSample
{
    // The second level's script: logs the level change, reads the game's resources by path, renders
    // a cube map with the level's camera, makes the sky material of the sky cube map, turns the fog
    // on, asks for a screenshot of the first frame when the game was asked for one (the file name of
    // KAVRA_SAMPLE_SCREENSHOT with "-level1" before its extension), counts frames and after a stored
    // number of them loads the next level (or quits when there is none).
    public class LevelOne : MonoBehaviour
    {
        public int framesBeforeQuit = 1000;
        public int nextLevel = -1;

        int m_Frames;

        void OnLevelWasLoaded(int level)
        {
            Debug.Log("OnLevelWasLoaded " + level + " (" + Application.loadedLevelName + ")");
            LevelWatch.Arrived(level);
        }

        void Start()
        {
            TextAsset greeting = Resources.Load("Texts/Greeting", typeof(TextAsset)) as TextAsset;
            Debug.Log("Resource texts/greeting: " + (greeting != null ? greeting.text : "(missing)"));
            Debug.Log("Resources in texts: " + Resources.LoadAll("texts", typeof(TextAsset)).Length);
            Debug.Log("Missing resource is null: " + (Resources.Load("texts/none") == null));
            Texture2D checker = Resources.Load("Textures/Checker", typeof(Texture2D)) as Texture2D;
            Debug.Log("Resource textures/checker: " + (checker != null ? checker.name : "(missing)"));
            Cubemap sky = Resources.Load("Textures/Sky", typeof(Cubemap)) as Cubemap;
            Debug.Log("Resource textures/sky: " + (sky != null ? sky.name : "(missing)"));
            Texture3D volume = Resources.Load("Textures/Volume", typeof(Texture3D)) as Texture3D;
            Debug.Log("Resource textures/volume: " + (volume != null ? volume.name : "(missing)"));
            AnimationClip walk = Resources.Load("Clips/Walk", typeof(AnimationClip)) as AnimationClip;
            AnimationClip spin = Resources.Load("Clips/Spin", typeof(AnimationClip)) as AnimationClip;
            Debug.Log("Resource clips: " + (walk != null ? walk.name : "(missing)") + ", " + (spin != null ? spin.name : "(missing)"));
            // The level's camera renders its surroundings into the reflection cube map once.
            Cubemap reflection = Resources.Load("Textures/Reflection", typeof(Cubemap)) as Cubemap;
            Camera view = GetComponent<Camera>();
            bool rendered = view != null && view.RenderToCubemap(reflection);
            Debug.Log("Rendered to cubemap " + (reflection != null ? reflection.name : "(missing)") + ": " + rendered);

            Shader skyShader = Shader.Find("RenderFX/Skybox Cubed");
            if (skyShader != null && sky != null)
            {
                Material skybox = new Material(skyShader);
                skybox.SetTexture("_Tex", sky);
                RenderSettings.skybox = skybox;
            }
            Debug.Log("Skybox: " + (RenderSettings.skybox != null ? RenderSettings.skybox.shader.name : "(none)"));
            RenderSettings.ambientLight = new Color(0.3f, 0.3f, 0.3f, 1.0f);
            RenderSettings.fogColor = new Color(0.75f, 0.7f, 0.65f, 1.0f);
            RenderSettings.fogMode = FogMode.ExponentialSquared;
            RenderSettings.fogDensity = 0.06f;
            RenderSettings.fog = true;
            Debug.Log("Fog: " + RenderSettings.fog + ", " + RenderSettings.fogMode + ", density " +
                      RenderSettings.fogDensity.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
        }

        void Update()
        {
            if (++m_Frames == 1)
            {
                string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
                if (!string.IsNullOrEmpty(shot))
                {
                    int dot = shot.LastIndexOf('.');
                    int slash = shot.LastIndexOf('/');
                    string levelShot = dot > slash ? shot.Substring(0, dot) + "-level1" + shot.Substring(dot) : shot + "-level1";
                    Application.CaptureScreenshot(levelShot);
                    Debug.Log("Screenshot requested: " + levelShot);
                }
            }
            if (m_Frames != framesBeforeQuit)
                return;
            if (nextLevel >= 0)
            {
                Debug.Log("Loading level " + nextLevel + " after " + m_Frames + " frames in level 1");
                LevelWatch.LoadLevel(nextLevel);
                return;
            }
            Debug.Log("Quitting after " + m_Frames + " frames in level 1");
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
