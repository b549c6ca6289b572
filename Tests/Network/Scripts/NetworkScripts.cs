using KavraEngine;

namespace KavraTests
{
    // Logs every connection message with its argument, in the order they arrive.
    public class NetworkReceiver : MonoBehaviour
    {
        void OnServerInitialized(NetworkPlayer player) { EventLog.Add("OnServerInitialized(" + player + ")"); }
        void OnPlayerConnected(NetworkPlayer player) { EventLog.Add("OnPlayerConnected(" + player + ")"); }
        void OnConnectedToServer() { EventLog.Add("OnConnectedToServer"); }
        void OnPlayerDisconnected(NetworkPlayer player) { EventLog.Add("OnPlayerDisconnected(" + player + ")"); }
        void OnDisconnectedFromServer(NetworkDisconnection reason)
        {
            EventLog.Add("OnDisconnectedFromServer(" + (int)reason + ")");
        }
        void OnFailedToConnect(NetworkConnectionError error) { EventLog.Add("OnFailedToConnect(" + (int)error + ")"); }
        void OnMasterServerEvent(MasterServerEvent e) { EventLog.Add("OnMasterServerEvent(" + (int)e + ")"); }
        void OnFailedToConnectToMasterServer(NetworkConnectionError error)
        {
            EventLog.Add("OnFailedToConnectToMasterServer(" + (int)error + ")");
        }
        void OnDisconnectedFromMasterServer(NetworkDisconnection reason)
        {
            EventLog.Add("OnDisconnectedFromMasterServer(" + (int)reason + ")");
        }
    }

    // Packs its own state; logs each pack and unpack with what it holds.
    public class StateScript : MonoBehaviour
    {
        public int count = 42;
        public float speed = 1.5f;
        public Vector3 where = new Vector3(1, 2, 3);
        public string note = "hi";

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref count);
            stream.Serialize(ref speed);
            stream.Serialize(ref where);
            stream.Serialize(ref note);
            EventLog.Add("Serialize(" + (stream.isWriting ? "w" : "r") + "," + count + "," + speed + "," + where.x + "," +
                         note + "," + info.viewID + "," + (info.timestamp < 0 ? "-1" : "t") + "," + info.sender + ")");
        }
    }

    // Destroys the named game object at once the first time it packs, then packs one int.
    public class DestroyingStateScript : MonoBehaviour
    {
        public static string victim = "";

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            int value = 5;
            stream.Serialize(ref value);
            GameObject found = victim.Length > 0 ? GameObject.Find(victim) : null;
            if (found != null)
            {
                victim = "";
                Object.DestroyImmediate(found);
                EventLog.Add("Destroyed");
            }
        }
    }

    // Packs nothing.
    public class SilentStateScript : MonoBehaviour
    {
        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info) { EventLog.Add("Silent"); }
    }

    // Remote procedure calls of every argument kind; each arrival is logged with its values.
    public class RPCReceiver : MonoBehaviour
    {
        public static string Bytes(byte[] b)
        {
            string text = "";
            foreach (byte x in b)
                text += x + ".";
            return text;
        }

        [RPC]
        void Hello(int i, float f, string s, Vector3 v, NetworkViewID id, NetworkPlayer p, byte[] b, NetworkMessageInfo info)
        {
            EventLog.Add("Hello(" + i + "," + f + "," + s + "," + v.x + "/" + v.y + "/" + v.z + "," + id + "," + p + "," +
                         Bytes(b) + "," + info.sender + "," + info.viewID + ")");
        }

        [RPC]
        void Numbers(int[] values, NetworkMessageInfo info)
        {
            EventLog.Add("Numbers(" + values.Length + ")");
        }

        [RPC]
        void Counted(int i, NetworkMessageInfo info) { EventLog.Add("Counted(" + i + ")"); }

        [RPC]
        void Pair(int i, float f) { EventLog.Add("Pair(" + i + "," + f + ")"); }

        [RPC]
        void Turn(Quaternion q) { EventLog.Add("Turn"); }

        [RPC]
        void Tint(Color c) { EventLog.Add("Tint"); }

        [RPC]
        System.Collections.IEnumerator Later(int i)
        {
            EventLog.Add("Later(" + i + ")");
            yield return null;
            EventLog.Add("LaterResumed(" + i + ")");
        }

        void Plain(int i) { EventLog.Add("Plain"); }

        NetworkView View() { return (NetworkView)GetComponent(typeof(NetworkView)); }

        public void SendHello()
        {
            View().RPC("Hello", RPCMode.All, 7, 2.5f, "text", new Vector3(1, 2, 3), View().viewID, Network.player,
                       new byte[] { 1, 2, 3 });
        }
        public void SendCountedOne() { View().RPC("Counted", RPCMode.Others, 5); }
        public void SendCountedMismatch() { View().RPC("Counted", RPCMode.Others, 5, 1.5f); }
        public void SendCountedThree() { View().RPC("Counted", RPCMode.Others, 5, 1, 2); }
        public void SendPairShort() { View().RPC("Pair", RPCMode.Others, 5); }
        public void SendPairFloatForInt() { View().RPC("Pair", RPCMode.Others, 1.5f, 1.5f); }
        public void SendTurnVector() { View().RPC("Turn", RPCMode.Others, new Vector3(1, 2, 3)); }
        public void SendTint() { View().RPC("Tint", RPCMode.Others, new Color(1, 0, 0, 1)); }
        public void SendPlain() { View().RPC("Plain", RPCMode.Others, 5); }
        public void SendMissing() { View().RPC("Missing", RPCMode.Others, 5); }
        public void SendBufferedCounted() { View().RPC("Counted", RPCMode.AllBuffered, 9); }
        public void SendLater() { View().RPC("Later", RPCMode.All, 4); }
    }

    // A second script on the same object that declares one of the calls too.
    public class RPCSecond : MonoBehaviour
    {
        [RPC]
        void Counted(int i, NetworkMessageInfo info) { EventLog.Add("SecondCounted(" + i + ")"); }
    }

    // Logs its network instantiation with the sender.
    public class InstantiateReceiver : MonoBehaviour
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            EventLog.Add("OnNetworkInstantiate(" + info.sender + "," + info.viewID + ")");
        }
    }
}
