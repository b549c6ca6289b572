using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The networked cube: on the client it logs the position the server synchronises; the server
    // asks it by RPC to report, and the client answers with its own RPC.
    public class NetCube : MonoBehaviour
    {
        int m_Reports;
        float m_LastY = -1000.0f;
        bool m_Asked;
        float m_PingPongStart;

        static string Format(Vector3 v)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return "(" + v.x.ToString("0.00", invariant) + ", " + v.y.ToString("0.00", invariant) + ", " +
                   v.z.ToString("0.00", invariant) + ")";
        }

        NetworkView View() { return (NetworkView)GetComponent(typeof(NetworkView)); }

        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Debug.Log("Net " + (Network.isServer ? "server" : "client") + ": cube instantiated by player " + info.sender +
                      " at " + Format(transform.position));
            if (Network.isClient && NetLevel.pingPongCount > 0)
            {
                m_PingPongStart = Time.realtimeSinceStartup;
                View().RPC("Ping", RPCMode.Server, 1);
            }
        }

        // The round trips: the server answers each ping to its sender, the client sends the next.
        [RPC]
        void Ping(int n, NetworkMessageInfo info) { View().RPC("Pong", info.sender, n); }

        [RPC]
        void Pong(int n)
        {
            if (n < NetLevel.pingPongCount)
            {
                View().RPC("Ping", RPCMode.Server, n + 1);
                return;
            }
            float ms = (Time.realtimeSinceStartup - m_PingPongStart) * 1000.0f;
            Debug.Log("Net client: rpc_round_trips=" + n + " ms=" + ms.ToString("0.0", CultureInfo.InvariantCulture));
            Network.Disconnect();
            Application.Quit();
        }

        void Update()
        {
            if (NetLevel.pingPongCount > 0)
                return;
            if (Network.isServer && !m_Asked && transform.position.y > 1.5f)
            {
                m_Asked = true;
                View().RPC("Report", RPCMode.Others, "where are you?", 3);
            }
            if (Network.isClient && transform.position.y != m_LastY && m_Reports < 3)
            {
                m_LastY = transform.position.y;
                ++m_Reports;
                Debug.Log("Net client: synchronised cube position " + Format(transform.position));
            }
        }

        [RPC]
        void Report(string question, int count, NetworkMessageInfo info)
        {
            Debug.Log("Net client: RPC Report(\"" + question + "\", " + count + ") from player " + info.sender);
            View().RPC("Answer", RPCMode.Server, "at " + Format(transform.position));
            if (NetLevel.instance != null)
                NetLevel.instance.ClientDone();
        }

        [RPC]
        void Answer(string text, NetworkMessageInfo info)
        {
            Debug.Log("Net server: RPC Answer(\"" + text + "\") from player " + info.sender);
            NetLevel.answered = true;
        }
    }
}
