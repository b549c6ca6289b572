namespace KavraEngine
{
    // The mouse messages to scripts (OnMouseDown and the like), sent once per frame by the engine
    // when the game uses them. Finding what is under the mouse needs cameras and physics and
    // comes with them.
    static class SendMouseEvents
    {
        static void DoSendMouseEvents(int mouseUsed, int skipRTCameras)
        {
        }
    }
}
