/*
 * Supplies the platform's GameMain entry point by forwarding straight to gameMain.
 */
#include "main_loop.h"
#include "platform/app.h"

void GameMain() { gameMain(); }
