#include "internal.h"
#include "platform/graphics.h"

int64_t ElapsedMilliseconds() { return 0; }
void SleepMilliseconds(int) {}
TTimerRef TTimer::Create(int) { return std::make_shared<TTimer>(); }
int TTimer::Wait() { return 1; }
