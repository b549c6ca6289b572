using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine.SocialPlatforms.GameCenter
{
    // A user as the game-services bridge reports one.
    [StructLayout(LayoutKind.Sequential)]
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementDescriptionData
    {
        public string m_Identifier;
        public string m_Title;
        public Texture2D m_Image;
        public string m_AchievedDescription;
        public string m_UnachievedDescription;
        public int m_Hidden;
        public int m_Points;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcScoreData
    {
        public string m_Category;
        public long m_Value;
        public int m_Date;
        public string m_FormattedValue;
        public string m_PlayerID;
        public int m_Rank;
    }

    // The game-services platform: requests go to the engine, whose answers come back through the
    // static callback methods below (called by name, at once or at the end of a later frame).
    public class GameCenterPlatform
    {
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<GcUserProfileData[]> s_UsersCallback;
        static Action<GcAchievementDescriptionData[]> s_DescriptionsCallback;
        static Action<GcAchievementData[]> s_AchievementsCallback;
        static Action<bool> s_ProgressCallback;
        static Action<bool> s_ScoreCallback;
        static Action<GcScoreData[]> s_ScoreLoaderCallback;
        static Action<bool> s_LeaderboardCallback;
        static Action<bool> s_ResetCallback;

        static GcUserProfileData[] s_Friends = new GcUserProfileData[0];
        static GcUserProfileData[] s_Users = new GcUserProfileData[0];
        static GcAchievementDescriptionData[] s_Descriptions = new GcAchievementDescriptionData[0];

        public static void Authenticate(Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public static bool authenticated { get { return Internal_Authenticated(); } }
        public static string userName { get { return Internal_UserName(); } }
        public static string userID { get { return Internal_UserID(); } }
        public static bool underage { get { return Internal_Underage(); } }
        public static Texture2D userImage { get { return Internal_UserImage(); } }
        public static GcUserProfileData[] friends { get { return s_Friends; } }

        public static void LoadFriends(Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        public static void LoadUsers(string[] userIDs, Action<GcUserProfileData[]> callback)
        {
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }

        public static void LoadAchievementDescriptions(Action<GcAchievementDescriptionData[]> callback)
        {
            s_DescriptionsCallback = callback;
            Internal_LoadAchievementDescriptions();
        }

        public static void LoadAchievements(Action<GcAchievementData[]> callback)
        {
            s_AchievementsCallback = callback;
            Internal_LoadAchievements();
        }

        public static void ReportProgress(string id, double progress, Action<bool> callback)
        {
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public static void ReportScore(long score, string category, Action<bool> callback)
        {
            s_ScoreCallback = callback;
            Internal_ReportScore(score, category);
        }

        public static void LoadScores(string category, Action<GcScoreData[]> callback)
        {
            s_ScoreLoaderCallback = callback;
            Internal_LoadScores(category);
        }

        public static void LoadScores(GcLeaderboard board, Action<bool> callback)
        {
            s_LeaderboardCallback = callback;
            board.LoadScores();
        }

        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetCallback = callback;
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool show) { Internal_ShowDefaultAchievementBanner(show); }
        public static void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
        public static void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }
        public static void ShowLeaderboardUI(string category, int timeScope) { Internal_ShowSpecificLeaderboardUI(category, timeScope); }

        // --- Answers from the engine ---

        static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback != null)
                s_AuthenticateCallback(result != 0);
        }

        static void FriendsCallbackWrapper(int result)
        {
            if (s_FriendsCallback != null)
                s_FriendsCallback(result != 0);
        }

        static void ClearFriends(int size) { s_Friends = new GcUserProfileData[size < 0 ? 0 : size]; }

        static void SetFriends(GcUserProfileData data, int number)
        {
            if (number >= 0 && number < s_Friends.Length)
                s_Friends[number] = data;
        }

        static void SetFriendImage(Texture2D texture, int number)
        {
            if (number >= 0 && number < s_Friends.Length)
                s_Friends[number].image = texture;
        }

        static void TriggerFriendsCallbackWrapper(int result) { FriendsCallbackWrapper(result); }

        static void ClearUsers(int size) { s_Users = new GcUserProfileData[size < 0 ? 0 : size]; }

        static void SetUser(GcUserProfileData data, int number)
        {
            if (number >= 0 && number < s_Users.Length)
                s_Users[number] = data;
        }

        static void SetUserImage(Texture2D texture, int number)
        {
            if (number >= 0 && number < s_Users.Length)
                s_Users[number].image = texture;
        }

        static void TriggerUsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_Users);
        }

        static void ClearAchievementDescriptions(int size)
        {
            s_Descriptions = new GcAchievementDescriptionData[size < 0 ? 0 : size];
        }

        static void SetAchievementDescription(GcAchievementDescriptionData data, int number)
        {
            if (number >= 0 && number < s_Descriptions.Length)
                s_Descriptions[number] = data;
        }

        static void SetAchievementDescriptionImage(Texture2D texture, int number)
        {
            if (number >= 0 && number < s_Descriptions.Length)
                s_Descriptions[number].m_Image = texture;
        }

        static void TriggerAchievementDescriptionCallback()
        {
            if (s_DescriptionsCallback != null)
                s_DescriptionsCallback(s_Descriptions);
        }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementsCallback != null)
                s_AchievementsCallback(result != null ? result : new GcAchievementData[0]);
        }

        static void ProgressCallbackWrapper(int success)
        {
            if (s_ProgressCallback != null)
                s_ProgressCallback(success != 0);
        }

        static void ScoreCallbackWrapper(int success)
        {
            if (s_ScoreCallback != null)
                s_ScoreCallback(success != 0);
        }

        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            if (s_ScoreLoaderCallback != null)
                s_ScoreLoaderCallback(result != null ? result : new GcScoreData[0]);
        }

        static void LeaderboardCallbackWrapper(int result)
        {
            if (s_LeaderboardCallback != null)
                s_LeaderboardCallback(result != 0);
        }

        static void TriggerResetAchievementCallback(int result)
        {
            if (s_ResetCallback != null)
                s_ResetCallback(result != 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Authenticate();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Internal_Authenticated();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_UserName();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_UserID();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Internal_Underage();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Texture2D Internal_UserImage();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_LoadAchievementDescriptions();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_LoadAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ReportScore(long score, string category);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_LoadScores(string category);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ShowAchievementsUI();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ShowLeaderboardUI();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_LoadUsers(string[] userIds);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ResetAllAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ShowDefaultAchievementBanner(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ShowSpecificLeaderboardUI(string leaderboardID, int timeScope);
    }

    // A leaderboard whose scores load through the engine; its first field is the engine's handle
    // of the load, released by Dispose.
    [StructLayout(LayoutKind.Sequential)]
    public class GcLeaderboard : IDisposable
    {
        internal IntPtr m_InternalLeaderboard;
        GcScoreData[] m_Scores = new GcScoreData[0];
        GcScoreData m_LocalScore;
        uint m_MaxRange;
        string m_Title;

        public string id;
        public int rangeFrom = 1;
        public int rangeCount = 10;
        public int userScope;
        public int timeScope = 2;
        public string[] userIDs;

        public GcLeaderboard(string id) { this.id = id; }
        ~GcLeaderboard() { Dispose(); }

        public GcScoreData[] scores { get { return m_Scores; } }
        public GcScoreData localScore { get { return m_LocalScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public string title { get { return m_Title; } }
        public bool loading { get { return Loading(); } }

        internal void LoadScores()
        {
            if (userIDs != null)
                Internal_LoadScoresWithUsers(id, timeScope, userIDs);
            else
                Internal_LoadScores(id, rangeFrom, rangeCount, userScope, timeScope);
        }

        void SetScores(GcScoreData[] scores) { m_Scores = scores != null ? scores : new GcScoreData[0]; }
        void SetLocalScore(GcScoreData score) { m_LocalScore = score; }
        void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        void SetTitle(string title) { m_Title = title; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Loading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();
    }
}
