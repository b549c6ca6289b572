/*
 * Holds the process-wide hook block, constant-initialised so that even static initialisers can
 * already store hooks in it.
 */
#include "Runtime/Foundation/PlayerLoopHooks.h"

static_assert(sizeof(PlayerLoopHooks) == PlayerLoopHooks::kHookCount * sizeof(PlayerLoopHooks::Function*),
              "the hook block holds exactly its fifteen hooks");

static constinit PlayerLoopHooks gPlayerLoopHooks;

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return gPlayerLoopHooks;
}
