#pragma once
// The cherry gun with its shot through the layers, and the recipes the shots cook.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class TGun : public TObject {
public:
    int Mag = 0;
    int MagMax = 0;
    int Time = 0;
    int FireDelay = 0;
    int ReloadDelay = 0;
    TImageRef img;

    virtual void Draw() = 0;
    // The hit test and its scoring; no sound, the magazine untouched.
    virtual void Fire(int x, int y);
    virtual void Reload();
};

class TGun_Cherry : public TGun {
public:
    static std::shared_ptr<TGun_Cherry> Create();
    void Draw() override;
    void Fire(int x, int y) override;
};

class TRecipe : public TObject {
public:
    std::string Name;
    std::vector<std::string> Source;
    std::vector<std::string> Zutaten;  // the next ingredient is the last
    std::function<int()> Reaktion;

    static std::shared_ptr<TRecipe> Create(const std::string& name, const std::vector<std::string>& ingredients,
                                           std::function<int()> reward);
    static void Random();
    void Get(const std::string& name);
    void Draw();
    // The panel's ingredient text: next ingredient and the share done.
    std::string PanelText() const;

    static TListRef List;
    static std::shared_ptr<TRecipe> Current;
};

int RewardTime();
int RewardScore();
int RewardChickens();
