using KavraEngine;

namespace KavraSample
{
    // Counts the runs of the game in the player preferences: read, increment, log, save, and shows
    // the count in the text mesh of "Run Count".
    public class RunCounter : MonoBehaviour
    {
        const string kKey = "Sample Run Count";

        void Awake()
        {
            int count = PlayerPrefs.GetInt(kKey, 0) + 1;
            PlayerPrefs.SetInt(kKey, count);
            Debug.Log("Run count: " + count);
            PlayerPrefs.Save();
            GameObject shown = GameObject.Find("Run Count");
            TextMesh text = shown != null ? shown.GetComponent<TextMesh>() : null;
            if (text != null)
            {
                text.characterSize = 0.3f;
                text.anchor = TextAnchor.UpperLeft;
                text.color = new Color(1.0f, 0.95f, 0.6f, 1.0f);
                text.text = "Run count: " + count;
            }
        }
    }
}
