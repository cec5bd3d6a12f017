// The platform's start-up hands over here once.
#include "shell.h"

void GameMain() { Main(); }
