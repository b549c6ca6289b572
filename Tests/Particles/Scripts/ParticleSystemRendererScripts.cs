using System;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // One line per case of KavraEngine.ParticleSystemRenderer's calls; the test reads them from the log.
    public static class ParticleSystemRendererCases
    {
        static string F(float v) { return Math.Round(v, 4).ToString(CultureInfo.InvariantCulture); }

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

        public static void Run(ParticleSystemRenderer r, ParticleSystemRenderer dead, Mesh mesh)
        {
            EventLog.Add("defaults: " + r.renderMode + " " + F(r.lengthScale) + " " + F(r.velocityScale) + " " +
                         F(r.cameraVelocityScale) + " " + F(r.maxParticleSize) + " " + (r.mesh == null));

            // Stored as given: nothing is limited here.
            r.renderMode = ParticleSystemRenderMode.Stretch;
            r.lengthScale = -3f;
            r.velocityScale = 0.25f;
            r.cameraVelocityScale = 2f;
            r.maxParticleSize = -1f;
            EventLog.Add("plain: " + r.renderMode + " " + F(r.lengthScale) + " " + F(r.velocityScale) + " " +
                         F(r.cameraVelocityScale) + " " + F(r.maxParticleSize));
            r.renderMode = (ParticleSystemRenderMode)7;
            EventLog.Add("any mode: " + (int)r.renderMode);

            r.mesh = mesh;
            EventLog.Add("mesh: " + (r.mesh == mesh));
            r.mesh = null;
            EventLog.Add("cleared: " + (r.mesh == null));
            r.mesh = mesh;
            r.renderMode = ParticleSystemRenderMode.Mesh;

            EventLog.Add("destroyed: " + Raises(() => { float x = dead.lengthScale; }) + " " +
                         Raises(() => dead.renderMode = ParticleSystemRenderMode.Billboard) + " " +
                         Raises(() => { Mesh m = dead.mesh; }) + " " + Raises(() => dead.mesh = mesh) + " " +
                         Raises(() => dead.maxParticleSize = 1f));
        }
    }
}
