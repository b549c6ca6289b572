using KavraEngine;

namespace KavraTests
{
    // What the movie texture tests call: every MovieTexture call once, and one on a destroyed movie.
    public static class MovieProbe
    {
        public static string Describe(MovieTexture movie)
        {
            // Before it is opened, a movie gives no duration.
            float before = movie.duration;
            bool ready = movie.isReadyToPlay;
            return before + " " + ready + " " + movie.duration + " " + movie.loop + " " + movie.isPlaying + " " +
                   (movie.audioClip == null ? "noclip" : "clip");
        }

        public static string Drive(MovieTexture movie)
        {
            movie.loop = true;
            bool loop = movie.loop;
            movie.Play();
            bool playing = movie.isPlaying;
            movie.Pause();
            bool paused = movie.isPlaying;
            movie.Play();
            movie.Stop();
            movie.loop = false;
            return loop + " " + playing + " " + paused + " " + movie.isPlaying + " " + movie.loop;
        }

        public static string Dead(MovieTexture movie)
        {
            try
            {
                movie.Play();
                return "played";
            }
            catch (System.NullReferenceException e)
            {
                return "null:" + e.Message;
            }
        }

        public static MovieTexture FromDownload(WWW www) { return www.movie; }
    }
}
