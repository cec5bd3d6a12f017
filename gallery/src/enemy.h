#pragma once
// The targets on the three parallax layers: standing ingredients that come back after a
// while, and chickens that walk across.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

class TEnemy : public TObject {
public:
    float x = 0, y = 0;
    int p = 0;
    TImageRef img;
    int active = 0;  // 0 waiting, 1 standing in play, -1 chicken
    int64_t respawntime = 0;

    virtual void Draw(int layer);
    virtual void Move() = 0;
    virtual void GetHit() = 0;
    virtual std::string ToString() const = 0;

    // Unlinks the target from its layer list in constant time.
    void Unlink();

    static std::array<TListRef, 3> Layers;
    static void DrawAll(int layer);
    static void Generate();
    static void Clear();

protected:
    // Appends the target to its layer and keeps the link for Unlink.
    static void Place(const std::shared_ptr<TEnemy>& enemy, float x, float y, int layer);

private:
    std::weak_ptr<TLink> link_;
};

// What the four standing kinds share; they differ only in name, picture, points and delay.
class TStandingEnemy : public TEnemy {
public:
    void Move() override {}
    void GetHit() override;

protected:
    TStandingEnemy(int minSeconds, int maxSeconds) : minSeconds_(minSeconds), maxSeconds_(maxSeconds) {}
    template <class T>
    static std::shared_ptr<T> Make(float x, float y, int layer, const TImageRef& image, int points) {
        auto enemy = std::shared_ptr<T>(new T());
        enemy->img = image;
        enemy->p = points;
        Place(enemy, x, y, layer);
        enemy->active = 1;
        return enemy;
    }

private:
    int minSeconds_, maxSeconds_;
};

class TMushroom : public TStandingEnemy {
public:
    static std::shared_ptr<TMushroom> Create(float x, float y, int layer);
    std::string ToString() const override { return "Pilz"; }

private:
    friend class TStandingEnemy;
    TMushroom() : TStandingEnemy(3, 8) {}
};

class TCherry : public TStandingEnemy {
public:
    static std::shared_ptr<TCherry> Create(float x, float y, int layer);
    std::string ToString() const override { return "Kirsche"; }

private:
    friend class TStandingEnemy;
    TCherry() : TStandingEnemy(6, 12) {}
};

class TApple : public TStandingEnemy {
public:
    static std::shared_ptr<TApple> Create(float x, float y, int layer);
    std::string ToString() const override { return "Apfel"; }

private:
    friend class TStandingEnemy;
    TApple() : TStandingEnemy(20, 30) {}
};

class TCarrot : public TStandingEnemy {
public:
    static std::shared_ptr<TCarrot> Create(float x, float y, int layer);
    std::string ToString() const override { return "Karotte"; }

private:
    friend class TStandingEnemy;
    TCarrot() : TStandingEnemy(20, 30) {}
};

class TChicken : public TEnemy {
public:
    int r = 0;      // 1 walks right, -1 left
    float s = 0;    // pixels per frame

    static std::shared_ptr<TChicken> Create(float x, float y, int layer);
    void Draw(int layer) override;
    void Move() override { x += r * s; }
    void GetHit() override { --Count; }
    std::string ToString() const override { return "Huhn"; }

    static int Count;
    static int Max;
};
