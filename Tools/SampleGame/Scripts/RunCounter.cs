using KavraEngine;

namespace KavraSample
{
    // Counts the runs of the game in the player preferences: read, increment, log, save.
    public class RunCounter : MonoBehaviour
    {
        const string kKey = "Sample Run Count";

        void Awake()
        {
            int count = PlayerPrefs.GetInt(kKey, 0) + 1;
            PlayerPrefs.SetInt(kKey, count);
            Debug.Log("Run count: " + count);
            PlayerPrefs.Save();
        }
    }
}
