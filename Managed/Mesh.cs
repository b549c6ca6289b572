namespace KavraEngine
{
    public enum MeshTopology
    {
        Triangles = 0,
        Quads = 2,
        Lines = 3,
        LineStrip = 4,
        Points = 5,
    }

    // Vertices and sub-meshes that renderers and Graphics draw.
    public sealed class Mesh : Object
    {
    }
}
