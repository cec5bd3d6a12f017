#pragma once
// The menu screen: new game, the two loads (only while their save file exists) and the end.
#include "buttons.h"

class TMainMenue : public TObject {
public:
    std::shared_ptr<TButton_Text> button_newgame;
    std::shared_ptr<TButton_Text> button_quicksave;
    std::shared_ptr<TButton_Text> button_autosave;
    std::shared_ptr<TButton_Text> button_endgame;

    TMainMenue& init();
    int update();
    int draw();
};
