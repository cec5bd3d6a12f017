#pragma once
// Seams among the core modules (app, time, input, random, audio, headless) only.
#include <memory>

class TChannel;

namespace platform_internal {

// Start-up: records the directories, makes the program directory current, starts the clock.
void AppStart(const char* argv0);
void ClearExitHandlers();

// Scripted random results (headless tests).
void RandomQueuePush(double value);
void RandomQueueClear();

// Headless sound: channels recorded instead of played.
void HeadlessRecordChannel(const std::shared_ptr<TChannel>& channel);
void HeadlessClearChannels();

}  // namespace platform_internal
