#include <cstdlib>

#include "platform/app.h"

static const std::string kEmpty;
const std::string& LaunchDir() { return kEmpty; }
const std::string& AppFile() { return kEmpty; }
const std::string& AppDir() { return kEmpty; }
void AddExitHandler(std::function<void()>) {}
void ExitProgram() { std::exit(0); }
std::string GetEnvVar(const std::string&) { return {}; }
