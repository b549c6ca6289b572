using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The terrain level's script, on the walker with its navigation agent: it logs the active
    // terrain and what a ray cast down onto its collider hits; in the second frame it logs the
    // corners of the path to the stored target on the terrain and sends the agent there. Each second it logs where the agent is and
    // the terrain's height under it; when the agent's remaining distance is below 0.1 it logs the
    // arrival and moves on (to the stored next level, or quits). After a few frames it asks for a
    // screenshot when the game was started with one.
    public class TerrainLevel : MonoBehaviour
    {
        public float targetX;
        public float targetZ;
        public float secondsBeforeGivingUp = 20.0f;
        public int nextLevel = -1;

        Terrain m_Terrain;
        NavMeshAgent m_Agent;
        float m_Start;
        float m_NextReport;
        int m_Frames;
        bool m_Walking;
        bool m_Done;

        static string F(float value) { return value.ToString("0.000", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }

        float GroundHeight(Vector3 position)
        {
            return m_Terrain.SampleHeight(position) + m_Terrain.GetPosition().y;
        }

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
        }

        void Start()
        {
            m_Start = Time.time;
            m_Terrain = Terrain.activeTerrain;
            m_Agent = GetComponent<NavMeshAgent>();
            if (m_Terrain == null || m_Terrain.terrainData == null || m_Agent == null)
            {
                Debug.Log("Terrain level: no active terrain with data, or no agent");
                Finish();
                return;
            }
            TerrainData data = m_Terrain.terrainData;
            Debug.Log("Terrain level: " + m_Terrain.name + " shows " + data.name + ", " + data.heightmapWidth + " x " +
                      data.heightmapHeight + " heights over " + V(data.size) + ", " + data.splatPrototypes.Length +
                      " splats, at " + V(m_Terrain.GetPosition()));
            Vector3 top = new Vector3(0.0f, 0.0f, 0.0f);
            Debug.Log("Terrain level: height at the hilltop " + F(GroundHeight(top)));
            RaycastHit hit;
            if (Physics.Raycast(new Vector3(0.0f, 50.0f, 0.0f), new Vector3(0.0f, -1.0f, 0.0f), out hit, 100.0f))
                Debug.Log("Terrain level: a ray down onto the hilltop hits " + hit.collider.name + " at " + F(hit.point.y));
            else
                Debug.Log("Terrain level: a ray down onto the hilltop hits nothing");
        }

        // In the second frame, once the navigation step has carved the pillar's hole: the path's
        // corners, then the agent sent along it.
        void SetOff()
        {
            Vector3 target = new Vector3(targetX, 0.0f, targetZ);
            target.y = GroundHeight(target);
            NavMeshPath path = new NavMeshPath();
            bool found = NavMesh.CalculatePath(transform.position, target, -1, path);
            Vector3[] corners = path.corners;
            string text = "Terrain level: path found, " + corners.Length + " corners";
            if (!found)
                text = "Terrain level: path not found, " + corners.Length + " corners";
            float length = 0.0f;
            for (int i = 0; i < corners.Length; ++i)
            {
                text += (i == 0 ? ": " : ", ") + V(corners[i]);
                if (i > 0)
                {
                    float dx = corners[i].x - corners[i - 1].x, dy = corners[i].y - corners[i - 1].y, dz = corners[i].z - corners[i - 1].z;
                    length += (float)System.Math.Sqrt(dx * dx + dy * dy + dz * dz);
                }
            }
            Debug.Log(text + "; length " + F(length) + ", speed " + F(m_Agent.speed));
            m_Agent.destination = target;
            m_Walking = true;
            m_Start = Time.time;
            m_NextReport = m_Start;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 3)
            {
                string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
                if (!string.IsNullOrEmpty(shot))
                {
                    int dot = shot.LastIndexOf('.');
                    int slash = shot.LastIndexOf('/');
                    string suffix = "-level" + Application.loadedLevel;
                    string levelShot = dot > slash ? shot.Substring(0, dot) + suffix + shot.Substring(dot) : shot + suffix;
                    Application.CaptureScreenshot(levelShot);
                    Debug.Log("Screenshot requested: " + levelShot);
                }
            }
            if (m_Frames == 2 && !m_Done)
                SetOff();
            if (!m_Walking || m_Done)
                return;
            Vector3 at = transform.position;
            if (Time.time >= m_NextReport)
            {
                Debug.Log("Terrain level: agent at " + V(at) + ", terrain height " + F(GroundHeight(at)) + ", remaining " +
                          F(m_Agent.remainingDistance) + (m_Agent.hasPath ? ", on its path" : "") +
                          (m_Agent.pathPending ? ", path pending" : ""));
                m_NextReport += 1.0f;
            }
            if (!m_Agent.pathPending && m_Agent.remainingDistance < 0.1f)
            {
                Debug.Log("Terrain level: agent arrived at " + V(at) + ", terrain height " + F(GroundHeight(at)) + ", after " +
                          F(Time.time - m_Start) + " s and " + m_Frames + " frames");
                Finish();
                return;
            }
            if (Time.time - m_Start > secondsBeforeGivingUp)
            {
                Debug.Log("Terrain level: the agent did not arrive; at " + V(at) + ", remaining " + F(m_Agent.remainingDistance));
                Finish();
            }
        }

        void Finish()
        {
            m_Done = true;
            if (nextLevel >= 0)
            {
                Debug.Log("Loading level " + nextLevel + " after " + m_Frames + " frames in level " + Application.loadedLevel);
                LevelWatch.LoadLevel(nextLevel);
                return;
            }
            Debug.Log("Quitting after " + m_Frames + " frames in level " + Application.loadedLevel);
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
