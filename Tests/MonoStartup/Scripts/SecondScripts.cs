namespace Game
{
    // The same name as a class of GameScripts: the earlier assembly's is found.
    public static class Dup
    {
        public static string Origin() { return "SecondScripts"; }
    }

    public class OnlySecond
    {
    }
}
