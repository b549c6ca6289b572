using System;
using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The network game's script (the cube prefab is the resource "NetCube"). Its role comes from the environment: "server" starts a server on
    // the port, instantiates the networked cube when the client joins, moves it and calls the
    // client's RPC; "client" connects, logs the cube's synchronised position and answers the call.
    // Both quit after a few frames once their part is done, or when the time is up.
    // With KAVRA_NET_PINGPONG set to a count, the cube is only the carrier of that many RPC round
    // trips the client starts (the speed comparison with other engines): the client reports their
    // time and quits, the server quits when the client has gone.
    public class NetLevel : MonoBehaviour
    {
        public float secondsBeforeGivingUp = 20.0f;

        public static NetLevel instance;
        public static bool answered;
        public static int pingPongCount;
        string m_Role;
        int m_Port;
        float m_Started;
        GameObject m_Cube;
        int m_FramesAfterAnswer = -1;

        void Awake() { instance = this; }

        void Start()
        {
            m_Role = Environment.GetEnvironmentVariable("KAVRA_NET_ROLE") ?? "server";
            string port = Environment.GetEnvironmentVariable("KAVRA_NET_PORT");
            m_Port = string.IsNullOrEmpty(port) ? 25001 : int.Parse(port, CultureInfo.InvariantCulture);
            m_Started = Time.realtimeSinceStartup;
            string pingPong = Environment.GetEnvironmentVariable("KAVRA_NET_PINGPONG");
            if (!string.IsNullOrEmpty(pingPong))
            {
                pingPongCount = int.Parse(pingPong, CultureInfo.InvariantCulture);
                // The round trips wait on frames: as many frames as the player allows (no
                // vertical sync, which would hold the frames to the screen's rate).
                QualitySettings.vSyncCount = 0;
                Application.targetFrameRate = 1000;
                string seconds = Environment.GetEnvironmentVariable("KAVRA_NET_SECONDS");
                if (!string.IsNullOrEmpty(seconds))
                    secondsBeforeGivingUp = float.Parse(seconds, CultureInfo.InvariantCulture);
            }
            if (m_Role == "client")
            {
                Debug.Log("Net client connects to 127.0.0.1:" + m_Port);
                Network.Connect("127.0.0.1", m_Port);
            }
            else
            {
                NetworkConnectionError error = Network.InitializeServer(4, m_Port, false);
                Debug.Log("Net server listens on " + m_Port + ": " + error);
            }
        }

        void OnPlayerConnected(NetworkPlayer player)
        {
            Debug.Log("Net server: player " + player + " connected");
            KavraEngine.Object prefab = Resources.Load("NetCube");
            m_Cube = (GameObject)Network.Instantiate(prefab, new Vector3(0, 1, 0), Quaternion.identity, 0);
            Debug.Log("Net server instantiated " + m_Cube.name + " with " +
                      ((NetworkView)m_Cube.GetComponent(typeof(NetworkView))).viewID);
        }

        void OnConnectedToServer() { Debug.Log("Net client connected to the server"); }

        void OnPlayerDisconnected(NetworkPlayer player)
        {
            if (pingPongCount > 0)
            {
                Debug.Log("Net server quits");
                Network.Disconnect();
                Application.Quit();
            }
        }

        void OnFailedToConnect(NetworkConnectionError error)
        {
            Debug.Log("Net " + m_Role + " failed to connect: " + error);
            Application.Quit();
        }

        void OnDisconnectedFromServer(NetworkDisconnection reason)
        {
            Debug.Log("Net " + m_Role + " disconnected: " + reason);
            Application.Quit();
        }

        void Update()
        {
            if (Time.realtimeSinceStartup - m_Started > secondsBeforeGivingUp)
            {
                Debug.Log("Net " + m_Role + " gives up waiting");
                Application.Quit();
                return;
            }
            if (m_Role == "server" && m_Cube != null && pingPongCount == 0)
            {
                // The cube climbs while the client watches; the client's answer ends the run.
                Vector3 p = m_Cube.transform.position;
                m_Cube.transform.position = new Vector3(p.x, p.y + 0.05f, p.z);
                if (answered && m_FramesAfterAnswer < 0)
                    m_FramesAfterAnswer = 0;
            }
            if (m_FramesAfterAnswer >= 0 && ++m_FramesAfterAnswer > 5)
            {
                Debug.Log("Net " + m_Role + " quits");
                if (m_Role == "server")
                    Network.Disconnect();
                Application.Quit();
            }
        }

        public void ClientDone() { m_FramesAfterAnswer = 0; }
    }
}
