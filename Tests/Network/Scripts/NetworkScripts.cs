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
}
