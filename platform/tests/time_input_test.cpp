#include <gtest/gtest.h>

#include "internal.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace {

TEST(Timer, TicksEvery16MsAt60HzAndDoesNotMakeUpMissedTicks) {
    headless::Install(1000);
    auto timer = TTimer::Create(60);
    EXPECT_EQ(timer->Period(), 16);
    EXPECT_EQ(TTimer::Create(7)->Period(), 142);

    EXPECT_EQ(timer->Wait(), 1);  // sleeps to the first tick
    EXPECT_EQ(ElapsedMilliseconds(), 1016);
    headless::AdvanceClock(5);
    timer->Wait();  // the tick falls at start + 32, not 16 ms after this wait began
    EXPECT_EQ(ElapsedMilliseconds(), 1032);

    headless::AdvanceClock(50);  // a slow frame: ticks at 1048, 1064 and 1080 went by
    EXPECT_EQ(timer->Wait(), 3);
    EXPECT_EQ(ElapsedMilliseconds(), 1082);  // at once
    timer->Wait();  // and no catching up: the next wait sleeps to the next tick
    EXPECT_EQ(ElapsedMilliseconds(), 1096);

    SleepMilliseconds(1800);
    EXPECT_EQ(ElapsedMilliseconds(), 2896);
}

TEST(Input, HitsCountPressesBetweenReads) {
    headless::Install();
    headless::TapKey(KEY_ESCAPE);
    headless::TapKey(KEY_ESCAPE);
    platform_internal::InputKeyDown(KEY_ESCAPE, false);
    platform_internal::InputKeyDown(KEY_ESCAPE, true);  // auto-repeat
    EXPECT_EQ(KeyHitCount(KEY_ESCAPE), 3);
    EXPECT_EQ(KeyHitCount(KEY_ESCAPE), 0);
    EXPECT_EQ(KeyIsDown(KEY_ESCAPE), 1);
    headless::ReleaseKey(KEY_ESCAPE);
    EXPECT_EQ(KeyIsDown(KEY_ESCAPE), 0);

    headless::Click(120, 45, MOUSE_LEFT);  // press and release within one frame
    EXPECT_EQ(MouseButtonIsDown(MOUSE_LEFT), 0);
    EXPECT_EQ(MouseHitCount(MOUSE_LEFT), 1);
    EXPECT_EQ(MouseHitCount(MOUSE_LEFT), 0);
    EXPECT_EQ(MouseHitCount(MOUSE_RIGHT), 0);
    EXPECT_EQ(MousePosX(), 120);
    EXPECT_EQ(MousePosY(), 45);
    MoveMouse(512, 281);  // read back at once, before any window event
    EXPECT_EQ(MousePosX(), 512);
    EXPECT_EQ(MousePosY(), 281);
}

TEST(Input, TypedCharactersQueueAndResetKeyStateDropsKeysOnly) {
    headless::Install();
    headless::TypeText("Rü");
    headless::TypeChar(127);  // Delete is no character
    EXPECT_EQ(NextTypedChar(), 'R');
    headless::TypeChar('x');
    EXPECT_EQ(NextTypedChar(), 0xFC);
    EXPECT_EQ(NextTypedChar(), 'x');
    EXPECT_EQ(NextTypedChar(), 0);

    headless::TypeText("ab");
    headless::TapKey(KEY_ENTER);
    headless::PressKey(KEY_SPACE);
    headless::Click(0, 0, MOUSE_RIGHT);
    ResetKeyState();
    EXPECT_EQ(NextTypedChar(), 0);
    EXPECT_EQ(KeyHitCount(KEY_ENTER), 0);
    EXPECT_EQ(KeyHitCount(KEY_SPACE), 0);
    EXPECT_EQ(KeyIsDown(KEY_SPACE), 1);  // still held
    EXPECT_EQ(MouseHitCount(MOUSE_RIGHT), 1);

    EXPECT_EQ(TerminateRequested(), 0);
    headless::RequestTerminate();
    EXPECT_EQ(TerminateRequested(), 1);
    EXPECT_EQ(TerminateRequested(), 1);
}

}  // namespace
