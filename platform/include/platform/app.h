#pragma once
// Program start-up and end.
//
// The platform's own main() records the launch directory, the program file and the program
// directory, makes the program directory current, and calls GameMain() once.
#include <functional>
#include <string>

// Each game defines this; it never returns (it ends through ExitProgram).
void GameMain();

const std::string& LaunchDir();
const std::string& AppFile();
const std::string& AppDir();
// The window bears it; also renames an open window.
void SetAppTitle(const std::string& title);
// Handlers run last registered first, inside ExitProgram, while window and sound are alive.
void AddExitHandler(std::function<void()> handler);
// Runs the exit handlers, shuts the platform down and exits with code 0.
[[noreturn]] void ExitProgram();
// The variable's value, empty when unset.
std::string GetEnvVar(const std::string& name);
