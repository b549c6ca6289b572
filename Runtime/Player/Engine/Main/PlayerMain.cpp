// The KavraPlayer executable.
#include "Runtime/Player/Engine/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
