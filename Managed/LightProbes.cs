using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A baked set of light probes: positions, nine spherical-harmonics coefficients per colour
    // channel each, and the cells that split space between them.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class LightProbes : Object
    {
        // Fills the 27 coefficients with the probes blended at the position; a renderer keeps the
        // cell found as the start of its next search.
        public void GetInterpolatedLightProbe(Vector3 position, Renderer renderer, float[] coefficients)
        {
            INTERNAL_CALL_GetInterpolatedLightProbe(this, ref position, renderer, coefficients);
        }
        public extern Vector3[] positions
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        // Probe count x 27 floats.
        public extern float[] coefficients
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int count
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        public extern int cellCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetInterpolatedLightProbe(LightProbes self, ref Vector3 position, Renderer renderer, float[] coefficients);
    }
}
