#pragma once
// The two circular lists of game objects active in the hierarchy, searched by tag and by path:
// first those with a tag other than 0, then the untagged ones. Insertion is at the front.
#include "Runtime/Objects/GameObject.h"

struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;

    ActiveGameObjectLists()
    {
        tagged.next = tagged.prev = &tagged;
        untagged.next = untagged.prev = &untagged;
    }
};

// Null before the game-object class is initialised and after its cleanup.
ActiveGameObjectLists* GetActiveGameObjectLists();
void CreateActiveGameObjectLists();
// Unlinks every node of both lists, then frees the record.
void DestroyActiveGameObjectLists();
