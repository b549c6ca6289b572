// The KavraPlayer executable.
#include "Runtime/Main/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
