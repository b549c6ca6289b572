namespace KavraEngine
{
    // Called once after the engine assembly has loaded, before any script runs. The player needs no
    // class-library set-up of its own; the hook stays so that the engine's call always finds it.
    static class ClassLibraryInitializer
    {
        static void Init()
        {
        }
    }
}
