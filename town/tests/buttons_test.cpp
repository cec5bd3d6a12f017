/*
 * Drives a button, a text button and a popup through headless mouse input and recorded draw calls.
 * Each frame samples the input before the button polls its hit. The tests check the edges of the
 * pointer test, which press and release sequences give a click, the tint for hover and press,
 * where a label is centred, and how a popup closes.
 */
#include <gtest/gtest.h>

#include "buttons.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "town_fixture.h"

class ButtonTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        // A 32 x 32 button with its top left at (692, 80); the last argument is the cell it draws,
        // 3 in the draw call below.
        button.init(NewPoint(692, 80), 32, 32, 7, TResManager::IMG_BUTTONS, 3);
    }
    // One frame of the owner's update: sample the hits, then poll.
    int frame() {
        sampleInput();
        return button.hit();
    }
    TButton button;
};

TEST_F(ButtonTest, PointerTestIsStrictOnEveryEdge) {
    struct Case { int x, y, over; };
    // Only x from 693 to 723 and y from 81 to 111 count as over: the edge pixels 692, 724, 80 and
    // 112 are all out.
    for (Case c : {Case{693, 81, 1}, Case{723, 111, 1}, Case{692, 90, 0}, Case{724, 90, 0}, Case{700, 80, 0},
                   Case{700, 112, 0}}) {
        headless::SetMouse(c.x, c.y);
        EXPECT_EQ(button.mouseOver(), c.over) << c.x << "," << c.y;
    }
}

TEST_F(ButtonTest, ClickNeedsPressAndReleaseOverTheButton) {
    // Press and release inside, over two frames.
    headless::SetMouse(700, 90);
    headless::PressMouse(MOUSE_LEFT);
    EXPECT_EQ(frame(), 0);
    // A press inside only arms the button; the click comes on the release.
    EXPECT_EQ(button.down, 1);
    headless::ReleaseMouse(MOUSE_LEFT);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(button.down, 0);

    // Press outside, move in, release: nothing.
    headless::SetMouse(600, 90);
    headless::PressMouse(MOUSE_LEFT);
    EXPECT_EQ(frame(), 0);
    headless::SetMouse(700, 90);
    // Moving in while held does not arm a press that began outside.
    EXPECT_EQ(frame(), 0);
    headless::ReleaseMouse(MOUSE_LEFT);
    EXPECT_EQ(frame(), 0);

    // Press inside, move out, release: disarmed without a click, pressed tint until then.
    images[TResManager::IMG_BUTTONS] = blankImage(16);
    headless::PressMouse(MOUSE_LEFT);
    EXPECT_EQ(frame(), 0);
    headless::SetMouse(600, 90);
    EXPECT_EQ(frame(), 0);
    headless::ClearDrawCalls();
    button.draw();
    ASSERT_EQ(headless::DrawCalls().size(), 1u);
    // Still held after leaving, so it draws the pressed tint 128 at its cell 3.
    EXPECT_EQ(headless::DrawCalls()[0].r, 128);
    EXPECT_EQ(headless::DrawCalls()[0].cell, 3);
    EXPECT_EQ(headless::DrawCalls()[0].x, 692);
    headless::ReleaseMouse(MOUSE_LEFT);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(button.down, 0);

    // Press and release between two frames: armed and fired in one.
    headless::Click(700, 90);
    EXPECT_EQ(frame(), 1);
}

TEST_F(ButtonTest, TintFollowsHoverAndPress) {
    images[TResManager::IMG_BUTTONS] = blankImage(16);
    struct Case { int x, down, tint; };
    // Plain 255, hover 196, and pressed 128 whether or not the pointer is over it.
    for (Case c : {Case{600, 0, 255}, Case{700, 0, 196}, Case{700, 1, 128}, Case{600, 1, 128}}) {
        headless::SetMouse(c.x, 90);
        button.down = c.down;
        headless::ClearDrawCalls();
        button.draw();
        ASSERT_EQ(headless::DrawCalls().size(), 1u);
        EXPECT_EQ(headless::DrawCalls()[0].g, c.tint) << c.x << " down " << c.down;
    }
}

TEST_F(ButtonTest, TextButtonCentresItsBlackLabel) {
    SelectFont(nullptr);  // the built-in font
    TButton_Text b;
    b.init_text(NewPoint(300, 100), 200, 40, 0, TResManager::IMG_BUTTONS3, 0, "New Game");
    images[TResManager::IMG_BUTTONS3] = blankImage(1, 200, 40);
    headless::ClearDrawCalls();
    b.draw();
    ASSERT_EQ(headless::DrawCalls().size(), 2u);
    const auto& label = headless::DrawCalls()[1];
    EXPECT_EQ(label.kind, headless::DrawCall::TEXT);
    EXPECT_EQ(label.text, "New Game");
    // Centred: left plus half the width of 200 less half the text width; top plus half the height
    // of 40, less half a line, plus 2.
    EXPECT_EQ(label.x, 300 + 100 - MeasureTextWidth("New Game") / 2);
    EXPECT_EQ(label.y, 100 + 20 - FontLineHeight() / 2 + 2);
    EXPECT_EQ(label.r + label.g + label.b, 0);
    EXPECT_EQ(label.blend, BLEND_ALPHA);
    // The label draws with alpha blending, and afterwards the blend is masked.
    EXPECT_EQ(GetBlend(), BLEND_MASKED);
}

TEST_F(ButtonTest, PopupClosesOnTheReleaseAfterAnyPress) {
    TPopUp popup;
    popup.init({"Line one", "Line two"}, TResManager::IMG_OBJ1, 5, NewPoint(100, 100), NewPoint(10, 10), NewPoint(50, 20));
    EXPECT_EQ(popup.active, 0);
    popup.pop();
    headless::SetMouse(700, 90);
    headless::PressMouse(MOUSE_LEFT);
    sampleInput();
    popup.close();
    // A press only marks the popup for closing; it stays active until a release.
    EXPECT_EQ(popup.closeIt, 1);
    EXPECT_EQ(popup.active, 1);
    popup.pop();  // a second pop forgets the press
    EXPECT_EQ(popup.closeIt, 0);
    headless::ReleaseMouse(MOUSE_LEFT);
    sampleInput();
    popup.close();
    // The release after the second pop finds no marked press, so the popup stays open.
    EXPECT_EQ(popup.active, 1);

    // A click on a button closes the popup, and the button gets the click as well.
    headless::Click(700, 90);
    sampleInput();
    popup.close();
    EXPECT_EQ(popup.active, 0);
    // The popup takes no input away: the button sees the same click.
    EXPECT_EQ(button.hit(), 1);

    images[TResManager::IMG_UI_BG3] = blankImage(1, 300, 200);
    images[TResManager::IMG_OBJ1] = blankImage(32);
    headless::ClearDrawCalls();
    popup.draw();
    // An inactive popup draws nothing.
    EXPECT_TRUE(headless::DrawCalls().empty());
    popup.pop();
    popup.draw();
    const auto& calls = headless::DrawCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].image, images[TResManager::IMG_UI_BG3]);
    // Background, icon, then lines: the icon 10 in from x 100 at cell 5, the text at (100 + 50,
    // 100 + 20), and each further line a line height plus 2 lower.
    EXPECT_EQ(calls[1].x, 110);
    EXPECT_EQ(calls[1].cell, 5);
    EXPECT_EQ(calls[2].text, "Line one");
    EXPECT_EQ(calls[2].x, 150);
    EXPECT_EQ(calls[2].y, 120);
    EXPECT_EQ(calls[3].y, 120 + FontLineHeight() + 2);
}
