#pragma once
// Polled screen controls: image buttons, text buttons and the message popup. A click counts on
// release, and no control consumes it.
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "point.h"

class TButton : public TObject {
public:
    int down = 0;  // armed: a left press began over it and has not been released
    PointRef pos;  // top-left corner, held not copied
    PointRef dim;
    int id = 0;
    int imgId = 0;
    int frame = 0;

    TButton& init(const PointRef& pos, int width, int height, int id, int imgId, int frame);
    virtual int mouseOver();
    // Call once every frame while the button is in use.
    virtual int hit();
    virtual int draw();
};

class TButton_Text : public TButton {
public:
    std::string text;

    TButton_Text& init_text(const PointRef& pos, int width, int height, int id, int imgId, int frame,
                            const std::string& text);
    int mouseOver() override;
    int hit() override;
    int draw() override;
};

class TPopUp : public TObject {
public:
    int active = 0;
    int closeIt = 0;
    std::vector<std::string> text;
    int imgId = 0;
    int frame = 0;
    PointRef pos;
    PointRef imgPos;   // relative to pos
    PointRef textPos;  // relative to pos

    TPopUp& init(const std::vector<std::string>& text, int imgId, int frame, const PointRef& pos,
                 const PointRef& imgPos, const PointRef& textPos);
    int pop();
    int close();
    int draw();
};
