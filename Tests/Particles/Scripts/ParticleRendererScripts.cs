using System;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // One line per case of KavraEngine.ParticleRenderer's calls; the test reads them from the log.
    public static class ParticleRendererCases
    {
        static string F(float v) { return Math.Round(v, 4).ToString(CultureInfo.InvariantCulture); }
        static string R(Rect r) { return "(" + F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height) + ")"; }

        static string Raises(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (NullReferenceException e)
            {
                return "NullReferenceException(" + e.Message + ")";
            }
        }

        public static void Run(ParticleRenderer r, ParticleRenderer dead)
        {
            r.particleRenderMode = ParticleRenderMode.Stretch;
            r.lengthScale = 3f;
            r.velocityScale = -1f;
            r.cameraVelocityScale = 0.5f;
            r.maxParticleSize = 0.75f;
            EventLog.Add("plain: " + r.particleRenderMode + " " + F(r.lengthScale) + " " + F(r.velocityScale) + " " +
                         F(r.cameraVelocityScale) + " " + F(r.maxParticleSize));

            r.uvAnimationXTile = 4;
            r.uvAnimationYTile = 2;
            Rect[] tiles = r.uvTiles;
            EventLog.Add("grid: " + r.uvAnimationXTile + "x" + r.uvAnimationYTile + " " + tiles.Length + " " + R(tiles[0]) +
                         " " + R(tiles[5]));
            // The copy read out is the caller's: changing it leaves the renderer's list.
            tiles[0] = new Rect(9, 9, 9, 9);
            EventLog.Add("copy: " + R(r.uvTiles[0]));

            r.uvAnimationXTile = 0;
            r.uvAnimationYTile = 1;
            EventLog.Add("single: " + r.uvAnimationXTile + "x" + r.uvAnimationYTile + " " + r.uvTiles.Length);

            r.uvAnimationCycles = -2f;
            string negative = F(r.uvAnimationCycles);
            r.uvAnimationCycles = 2.5f;
            EventLog.Add("cycles: " + negative + " " + F(r.uvAnimationCycles));

            r.uvTiles = new Rect[] { new Rect(0, 0, 0.5f, 1), new Rect(0.5f, 0, 0.5f, 1) };
            EventLog.Add("set: " + r.uvTiles.Length + " " + R(r.uvTiles[1]));
            string nullTiles = Raises(() => r.uvTiles = null);
            EventLog.Add("null tiles: " + nullTiles + " " + r.uvTiles.Length);
            r.uvTiles = new Rect[0];
            EventLog.Add("empty: " + r.uvTiles.Length);

            // A destroyed renderer: every call raises, the null array first of all.
            EventLog.Add("destroyed: " + Raises(() => { float x = dead.lengthScale; }) + " " +
                         Raises(() => dead.uvAnimationXTile = 3) + " " + Raises(() => { Rect[] t = dead.uvTiles; }) + " " +
                         Raises(() => dead.uvTiles = null) + " " + Raises(() => dead.uvTiles = new Rect[1]));
        }
    }
}
