using KavraEngine;

namespace KavraSample
{
    // Counts the runs of the game in the player preferences: read, increment, log, save, and shows
    // the count in the text mesh of a child.
    public class RunCounter : MonoBehaviour
    {
        const string kKey = "Sample Run Count";

        void Awake()
        {
            int count = PlayerPrefs.GetInt(kKey, 0) + 1;
            PlayerPrefs.SetInt(kKey, count);
            Debug.Log("Run count: " + count);
            PlayerPrefs.Save();
            TextMesh[] texts = gameObject.GetComponentsInChildren<TextMesh>(false);
            if (texts.Length > 0)
            {
                texts[0].characterSize = 0.3f;
                texts[0].anchor = TextAnchor.UpperLeft;
                texts[0].color = new Color(1.0f, 0.95f, 0.6f, 1.0f);
                texts[0].text = "Run count: " + count;
            }
        }
    }
}
