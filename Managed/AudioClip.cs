namespace KavraEngine
{
    // Sound data the audio sources play: the engine's clip objects reach scripts as this class.
    public sealed class AudioClip : Object
    {
    }
}
