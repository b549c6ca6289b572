using KavraEngine;

namespace KavraTests
{
    // The master-server, ping and address script calls as a game script makes them; each answers
    // with a text of what it read back.
    public static class NetworkCalls
    {
        public static string SetMasterServerAddress(string text)
        {
            MasterServer.ipAddress = text;
            return MasterServer.ipAddress + "|" + MasterServer.port;
        }
        public static string SetMasterServerPort(int port)
        {
            MasterServer.port = port;
            return MasterServer.ipAddress + "|" + MasterServer.port;
        }
        public static string SetFacilitator(string text, int port)
        {
            Network.natFacilitatorIP = text;
            string before = Network.natFacilitatorIP + "|" + Network.natFacilitatorPort;
            if (port >= 0)
                Network.natFacilitatorPort = port;
            return before + " " + Network.natFacilitatorIP + "|" + Network.natFacilitatorPort;
        }
        public static string Facilitator() { return Network.natFacilitatorIP + "|" + Network.natFacilitatorPort; }
        public static string SetConnectionTester(string text, int port)
        {
            Network.connectionTesterIP = text;
            string before = Network.connectionTesterIP + "|" + Network.connectionTesterPort;
            if (port >= 0)
                Network.connectionTesterPort = port;
            return before + " " + Network.connectionTesterIP + "|" + Network.connectionTesterPort;
        }
        public static string SetProxy(string text, int port, string password)
        {
            Network.proxyIP = text;
            string before = Network.proxyIP + "|" + Network.proxyPort;
            if (port >= 0)
                Network.proxyPort = port;
            Network.useProxy = true;
            Network.proxyPassword = password;
            return before + " " + Network.proxyIP + "|" + Network.proxyPort + "|" + Network.useProxy + "|" +
                   Network.proxyPassword;
        }

        public static int StartServer() { return (int)Network.InitializeServer(4, 0, false); }
        public static int ConnectToGuid(string guid) { return (int)Network.Connect(guid); }

        public static string Register(string type, string name, string comment, int rate, bool dedicated)
        {
            MasterServer.updateRate = rate;
            MasterServer.dedicatedServer = dedicated;
            MasterServer.RegisterHost(type, name, comment);
            return MasterServer.updateRate + "|" + MasterServer.dedicatedServer;
        }
        public static void Unregister() { MasterServer.UnregisterHost(); }
        public static void Request(string type) { MasterServer.RequestHostList(type); }
        public static void Clear() { MasterServer.ClearHostList(); }

        // Every field of every listed host, hosts apart by " / ".
        public static string Hosts()
        {
            HostData[] hosts = MasterServer.PollHostList();
            string text = hosts.Length + ":";
            foreach (HostData host in hosts)
            {
                text += " " + host.gameType + "," + host.gameName + "," + host.useNat + "," + host.connectedPlayers + "," +
                        host.playerLimit + "," + string.Join(";", host.ip) + "," + host.port + "," +
                        host.passwordProtected + "," + host.comment + "," + host.guid + " /";
            }
            return text;
        }
        // Two polls in a row give equal lists, each a new array of new objects.
        public static string PollTwice()
        {
            HostData[] first = MasterServer.PollHostList();
            HostData[] second = MasterServer.PollHostList();
            bool fresh = first != second && (first.Length == 0 || first[0] != second[0]);
            return Hosts() + " fresh=" + fresh;
        }

        static Ping s_Ping;
        public static void StartPing(string address) { s_Ping = new Ping(address); }
        public static string PingState() { return s_Ping.isDone + "|" + (s_Ping.time >= 0 ? "t" : "-1") + "|" + s_Ping.ip; }
        public static void DestroyPing() { s_Ping.DestroyPing(); }
    }
}
