using System;
using KavraEngine;
using KavraEngine.SocialPlatforms.GameCenter;

namespace KavraTests
{
    // What the behaviour test support reads; these scripts log no events.
    public static class EventLog
    {
        public static string pendingLabel = "";
        public static string Take() { return ""; }
    }

    // A game's use of the game-services platform. Every answer is appended to the log as
    // "<request>:<result>", so the test sees what arrived and in which order.
    public static class GameCenterProbe
    {
        static string s_Log = "";

        static void Add(string entry) { s_Log += (s_Log.Length > 0 ? " " : "") + entry; }

        public static string TakeLog()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }

        public static string LocalPlayer()
        {
            Texture2D image = GameCenterPlatform.userImage;
            return GameCenterPlatform.authenticated + "|" + GameCenterPlatform.userName.Length + "|" +
                   GameCenterPlatform.userID.Length + "|" + GameCenterPlatform.underage + "|" +
                   (image != null ? "image" : "null");
        }

        public static Texture2D Picture() { return GameCenterPlatform.userImage; }

        public static void Authenticate() { GameCenterPlatform.Authenticate(ok => Add("authenticate:" + ok)); }
        public static void LoadFriends()
        {
            GameCenterPlatform.LoadFriends(ok => Add("friends:" + ok + "/" + GameCenterPlatform.friends.Length));
        }

        public static void LoadUsers(string ids)
        {
            string[] list = ids != null ? ids.Split(',') : null;
            GameCenterPlatform.LoadUsers(list, users => Add("users:" + (users != null ? users.Length.ToString() : "null")));
        }

        public static void LoadDescriptions()
        {
            GameCenterPlatform.LoadAchievementDescriptions(d => Add("descriptions:" + (d != null ? d.Length.ToString() : "null")));
        }

        public static void LoadAchievements()
        {
            GameCenterPlatform.LoadAchievements(a => Add("achievements:" + (a != null ? a.Length.ToString() : "null")));
        }

        public static void ReportProgress() { GameCenterPlatform.ReportProgress("first.win", 50.0, ok => Add("progress:" + ok)); }
        public static void ReportScore() { GameCenterPlatform.ReportScore(1234L, "high", ok => Add("score:" + ok)); }

        public static void LoadScores()
        {
            GameCenterPlatform.LoadScores("high", s => Add("scores:" + (s != null ? s.Length.ToString() : "null")));
        }

        public static void ResetAchievements() { GameCenterPlatform.ResetAllAchievements(ok => Add("reset:" + ok)); }

        public static void ShowWindows()
        {
            GameCenterPlatform.ShowDefaultAchievementCompletionBanner(true);
            GameCenterPlatform.ShowAchievementsUI();
            GameCenterPlatform.ShowLeaderboardUI();
            GameCenterPlatform.ShowLeaderboardUI("high", 1);
            Add("windows:done");
        }

        static GcLeaderboard s_Board;

        // "<loading before>|<loading after>|<score count>|<title null>"
        public static string LoadLeaderboard(bool withUsers)
        {
            s_Board = new GcLeaderboard("high");
            s_Board.rangeFrom = 1;
            s_Board.rangeCount = 25;
            if (withUsers)
                s_Board.userIDs = new string[] { "a", "b" };
            bool before = s_Board.loading;
            GameCenterPlatform.LoadScores(s_Board, ok => Add("leaderboard:" + ok));
            return before + "|" + s_Board.loading + "|" + s_Board.scores.Length + "|" + (s_Board.title == null);
        }

        // Disposing twice is harmless; a disposed board is not loading.
        public static string DisposeLeaderboard()
        {
            s_Board.Dispose();
            s_Board.Dispose();
            return s_Board.loading.ToString();
        }
    }
}
