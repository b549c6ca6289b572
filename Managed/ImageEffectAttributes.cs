using System;

namespace KavraEngine
{
    // On OnRenderImage: the filter runs right after opaque geometry, before transparent objects.
    [AttributeUsage(AttributeTargets.Method, Inherited = true, AllowMultiple = false)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }

    // On OnRenderImage: the filter turns a high-dynamic-range image into a low one; the textures
    // after it are low dynamic range.
    [AttributeUsage(AttributeTargets.Method, Inherited = true, AllowMultiple = false)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
}
