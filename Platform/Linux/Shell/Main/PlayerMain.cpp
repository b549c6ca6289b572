// The KavraPlayer executable.
#include "Platform/Linux/Shell/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
