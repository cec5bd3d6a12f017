// The program's entry: start-up, then the game's GameMain, which ends through ExitProgram.
#include "core_internal.h"
#include "platform/app.h"

int main(int argc, char** argv) {
    platform_internal::AppStart(argc > 0 ? argv[0] : nullptr);
    GameMain();
    ExitProgram();
}
