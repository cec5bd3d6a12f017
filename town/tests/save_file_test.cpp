#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "economy_fixture.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/stream.h"
#include "save_file.h"
#include "side_panel.h"
#include "town_layouts.h"

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint64_t littleEndian(const std::string& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(b.at(at + i));
    return v;
}

int intAt(const std::string& b, size_t at) { return int32_t(uint32_t(littleEndian(b, at, 4))); }

std::vector<int> intsAt(const std::string& b, size_t at, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(intAt(b, at + 4 * i));
    return v;
}

double doubleAt(const std::string& b, size_t at) {
    uint64_t bits = littleEndian(b, at, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void putInt(std::string& b, size_t at, int v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = char((uint32_t(v) >> (8 * i)) & 0xff);
}

void putDouble(std::string& b, size_t at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) b.at(at + i) = char((bits >> (8 * i)) & 0xff);
}

// The saves kept beside the sources: every one was written by a game and must load.
std::vector<std::filesystem::path> recordedSaves() {
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::vector<std::filesystem::path> saves;
    for (const auto& dir : {root / "town/tests/golden", root / "fuzz/corpus/town_save_fuzz"})
        for (const auto& entry : std::filesystem::directory_iterator(dir)) saves.push_back(entry.path());
    return saves;
}

// Where `b` first differs from `a`, the file at `path`: the byte and the record and field it lies
// in; empty when they are the same.
std::string firstDifference(const std::string& a, const std::string& path, const std::string& b) {
    if (a == b) return "";
    const size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    std::string where = "byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " (now " +
                        std::to_string(b.size()) + ")";
    for (const TSaveField& f : traceSaveFile(path))
        if (f.at <= int64_t(at)) where = "byte " + std::to_string(at) + ": " + f.record + " / " + f.field;
    return where;
}

// The record that one object writes.
template <class T>
std::string recordOf(T& object) {
    TStreamRef s = OpenFileForWriting("record.bin");
    object.saveToFile(*s);
    s->Close();
    return bytesOf("record.bin");
}

}  // namespace

class SaveFileTest : public EconomyTest {
protected:
    static void frame(double dt = 0.016) {
        sampleInput();
        gameManager->update(dt);
    }
    static void click(int x, int y) {
        headless::Click(x, y);
        frame();
    }

    // What a manager in the menu holds, with the sizes of the held game's lists.
    struct MenuState {
        GameParts game;
        int objects, drawn, state, speed;
        bool operator==(const MenuState&) const = default;
    };
    static MenuState menuState() {
        TGameManager& g = gm();
        return {g, g.objectList ? g.objectList->Count() : -1, g.drawList ? g.drawList->Count() : -1, g.state, g.speed};
    }
    static void expectUnchanged(const MenuState& before, const std::string& what) {
        EXPECT_TRUE(menuState() == before) << what;
    }

    // The file refused, and the manager left as it was.
    static void expectRefused(const std::string& bytes, const MenuState& before, const std::string& what) {
        writeBytes("quicksave.sav", bytes);
        EXPECT_EQ(gm().loadGameFromFile("quicksave.sav"), 0) << what;
        expectUnchanged(before, what);
    }
    // An int of a good file changed from `was` to `now`.
    struct Damage {
        const char* what;
        size_t at;
        int was, now;
    };
    static void expectEachRefused(const std::string& good, const std::vector<Damage>& damage, const MenuState& before) {
        for (const Damage& d : damage) {
            std::string bad = good;
            ASSERT_EQ(intAt(bad, d.at), d.was) << d.what;
            putInt(bad, d.at, d.now);
            expectRefused(bad, before, d.what);
        }
    }

    // A generated world at work: the production row by the start warehouse and goods in stock,
    // played for a while.
    static void busyWorld() {
        makeManager();
        ASSERT_TRUE(layouts::newWorldWithProductionRow(5));
        for (int id = 0; id < TGoods::N_GOODS; ++id) player()->storage[id] = 8;
        // Played until something of every kind is under way at once.
        ASSERT_TRUE(runUntil(
            [] {
                int walking = 0, fetching = 0, buying = 0, carrying = 0;
                for (const auto& w : Each<TWorker>(*gm().objectList)) {
                    walking += std::dynamic_pointer_cast<TAction_WalkPath>(w->currentAction) != nullptr;
                    fetching += w->job != nullptr;
                    for (const auto& a : Each<TAction_Buy>(*w->actionQueue)) buying += a != nullptr;
                    carrying += w->carryAmount > 0;
                }
                return walking && fetching && buying && carrying && !player()->jobs->IsEmpty();
            },
            600, 0.1));
    }
};

TEST_F(SaveFileTest, APlainMapWritesItsHeaderTilesAndEmptySections) {
    buildSmallGame(2, 3);
    gm().scroll = NewPoint(-12, 40);
    tile(1, 2)->frame = 5;
    tile(1, 2)->collision = 1;
    tile(1, 2)->faction = 2;
    player()->storage[3] = 7;
    player()->gold = 900;
    gm().saveGameToFile("quicksave.sav");
    const std::string b = bytesOf("quicksave.sav");

    const size_t tiles = 16, playerAt = tiles + 6 * 36, countsAt = playerAt + 88;
    ASSERT_EQ(b.size(), countsAt + 4 + 11 * 4 + 4 + 3 * 4);
    EXPECT_EQ(intsAt(b, 0, 4), (std::vector<int>{2, 3, -12, 40}));
    const size_t t = tiles + 5 * 36;  // (1, 2): x in the outer loop
    EXPECT_EQ(doubleAt(b, t), -16.0);
    EXPECT_EQ(doubleAt(b, t + 8), 24.0);
    EXPECT_EQ(intsAt(b, t + 16, 5), (std::vector<int>{TResManager::IMG_TERRAIN, 5, 1, 2, 0}));
    EXPECT_EQ(intsAt(b, playerAt, 5), (std::vector<int>{9, 0, 0, 0, 7}));
    EXPECT_EQ(intAt(b, playerAt + 40), 9);
    EXPECT_EQ(intsAt(b, playerAt + 80, 2), (std::vector<int>{900, 2}));
    for (size_t at = countsAt; at < b.size(); at += 4) EXPECT_EQ(intAt(b, at), 0) << at;

    // A street adds its record after the flag 1; its piece joins the map's edge on the left.
    street(0, 1);
    TStreet::updateId3x3(gm().tilemap, 0, 1);
    gm().saveGameToFile("quicksave.sav");
    const std::string s = bytesOf("quicksave.sav");
    const size_t flag = tiles + 36 + 32, rec = flag + 4;
    ASSERT_EQ(s.size(), b.size() + 62);
    EXPECT_EQ(intAt(s, flag), 1);
    EXPECT_EQ(doubleAt(s, rec), -16.0);
    EXPECT_EQ(doubleAt(s, rec + 8), 8.0);
    EXPECT_EQ(intsAt(s, rec + 16, 9), (std::vector<int>{TResManager::IMG_TERRAIN, 3, 0, 0, 1, 1, 1, 5, 6}));
    EXPECT_EQ(s.substr(rec + 52, 6), "Street");
    EXPECT_EQ(intAt(s, rec + 58), 8);
    EXPECT_EQ(intAt(s, rec + 62), 0);  // the next tile's record
}

TEST_F(SaveFileTest, RecordsWriteNamesReferencesFlagsAndOffers) {
    // A name is its length, then one byte per character.
    auto cherry = plantation(2, 5, TGoods::GOODS_CHERRIES, 0.5);
    cherry->name = "Cherry Tree";
    std::string r = recordOf(*cherry);
    EXPECT_EQ(intAt(r, 24), 0);  // faction of the tile
    EXPECT_EQ(intsAt(r, 28, 6), (std::vector<int>{2, 5, 1, 1, 5, 11}));
    EXPECT_EQ(r.substr(52, 11), "Cherry Tree");
    EXPECT_EQ(intAt(r, 63), int(cherry->fruits.size()));
    EXPECT_EQ(r.size(), 63 + 4 + 32 * cherry->fruits.size() + 4 + 4 + 4 * 8);

    // An offer: the offering building's tile, the amount, the good and the time left.
    auto p = picker(3, 4);
    auto job = std::make_shared<TJob>();
    job->init(p, 5, TGoods::GOODS_APPLES, 7.5);
    r = recordOf(*job);
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(intsAt(r, 0, 4), (std::vector<int>{3, 4, 5, TGoods::GOODS_APPLES}));
    EXPECT_EQ(doubleAt(r, 16), 7.5);

    // A worker with nothing to do writes 0 for its action, queue and job; then its house's slot.
    TWorker& idle = *p->workers[1];
    r = recordOf(idle);
    ASSERT_EQ(r.size(), 128u);
    EXPECT_EQ(intsAt(r, 24, 2), (std::vector<int>{3, 4}));
    EXPECT_EQ(intsAt(r, 44, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(intAt(r, 124), 1);
    EXPECT_EQ(intsAt(recordOf(*looseWorker()), 24, 2), (std::vector<int>{-1, -1}));
    EXPECT_EQ(intAt(recordOf(*looseWorker()), 124), -1);

    // A running action and a queue: id then record, the current one first; a job after them.
    TWorker& busy = *p->workers[0];
    queueAction<TAction_rest>(p->workers[0], 2.5);
    busy.currentAction = std::dynamic_pointer_cast<TAction>(busy.actionQueue->RemoveFirst());
    queueAction<TAction_Put>(p->workers[0], goodsOf(p), p);
    busy.job = job;
    r = recordOf(busy);
    EXPECT_EQ(intsAt(r, 44, 3), (std::vector<int>{1, TAction::REST, 0}));
    EXPECT_EQ(doubleAt(r, 56), 2.5);
    EXPECT_EQ(intsAt(r, 64, 6), (std::vector<int>{1, TAction::PUT, 0, 3, 4, 1}));
    EXPECT_EQ(r.substr(88, 24), recordOf(*job));
    EXPECT_EQ(intAt(r, int(r.size()) - 4), 0);
}

TEST_F(SaveFileTest, ArraysAndNamesReadBackAsWritten) {
    {
        TStreamRef s = OpenFileForWriting("arrays.bin");
        writeIntArray(*s, {});
        writeDoubleArray(*s, {});
        writeIntArray(*s, {3, -1});
        writeDoubleArray(*s, {0.25});
        writeName(*s, "Cherry Tree");
        s->Close();
    }
    EXPECT_EQ(bytesOf("arrays.bin").size(), 4 + 4 + 12 + 12 + 15u);
    TStreamRef s = OpenFileForReading("arrays.bin");
    EXPECT_TRUE(readIntArray(*s).empty());
    EXPECT_TRUE(readDoubleArray(*s).empty());
    EXPECT_EQ(readIntArray(*s), (std::vector<int>{3, -1}));
    EXPECT_EQ(readDoubleArray(*s), (std::vector<double>{0.25}));
    EXPECT_EQ(readName(*s), "Cherry Tree");
    EXPECT_TRUE(loadIntact(*s));
}

TEST_F(SaveFileTest, ALoadedGameSavesTheSameFileAndPlaysOn) {
    busyWorld();
    gm().scroll = NewPoint(-40, 12);
    gm().saveGameToFile("quicksave.sav");
    const std::string saved = bytesOf("quicksave.sav");
    const int gold = player()->gold;
    gm().endGame();

    ASSERT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
    EXPECT_EQ(gm().state, TGameManager::STATE_START);  // the menu switches
    gm().state = TGameManager::STATE_GAME;
    gm().saveGameToFile("autosave.sav");
    const std::string again = bytesOf("autosave.sav");
    ASSERT_EQ(again.size(), saved.size());
    EXPECT_TRUE(again == saved) << "first difference at byte "
                                << std::mismatch(saved.begin(), saved.end(), again.begin()).first - saved.begin();

    // What the file does not hold comes new.
    TGameManager& g = gm();
    EXPECT_EQ(g.players[2], g.player);
    EXPECT_TRUE(std::dynamic_pointer_cast<TTown>(g.players[1]));
    EXPECT_EQ(g.players[1]->gold, 1000);
    EXPECT_EQ(g.players[0]->gold, 1000);
    EXPECT_EQ(g.player->gold, gold);
    EXPECT_EQ(g.player->state, TPlayer::NONE);
    EXPECT_EQ(g.speed, 1);
    EXPECT_EQ(g.scroll->x, -40);
    // Every building has its workers back in their slots and in the game, and unloads land in
    // the stock they were aimed at: a warehouse's in the faction's storage.
    int unloads = 0;
    for (int f = 0; f < 3; ++f)
        for (const auto& h : Each<THouse>(*g.players[f]->buildings))
            for (const TWorkerRef& w : h->workers) {
                ASSERT_TRUE(w);
                EXPECT_EQ(w->house.lock(), h);
                EXPECT_TRUE(g.objectList->Contains(w));
                for (const auto& a : Each<TAction_Put>(*w->actionQueue)) {
                    THouseRef target = a->house.lock();
                    if (!target) continue;
                    const std::vector<int>* expected =
                        std::dynamic_pointer_cast<TWarehouse>(target) ? &g.player->storage : &target->goods;
                    EXPECT_EQ(a->goods.lock().get(), expected);
                    ++unloads;
                }
            }
    EXPECT_GT(unloads, 0);

    for (int i = 0; i < 300; ++i) {
        frame(0.1);
        if (i % 50 == 0) g.draw();
    }
    EXPECT_GE(g.player->gold, gold);
}

TEST_F(SaveFileTest, DamagedFilesLoadAsFailureAndChangeNothing) {
    // A small game whose records lie at known places: a fruit picker with one worker, which rests
    // with a walk queued, and the picker's offer.
    buildSmallGame(3, 3);
    own(0, 0, 2, 2, 2);
    auto p = building<TFruitPicker>(1, 1, [](TFruitPicker& f) { f.init_TFruitPicker(10, 3, 1, 16.0); });
    const TWorkerRef& w = p->workers[0];
    queueAction<TAction_rest>(w, 2.5);
    w->currentAction = std::dynamic_pointer_cast<TAction>(w->actionQueue->RemoveFirst());
    queueAction<TAction_Spawn>(w, *p->pos);
    auto path = std::make_shared<TList>();
    for (auto [x, y] : {std::pair{1, 1}, {1, 2}, {2, 2}}) path->AddLast(tile(x, y));
    queueAction<TAction_WalkPath>(w, path);
    std::make_shared<TJob>()->init(p, 5, TGoods::GOODS_APPLES, 7.5);
    gm().saveGameToFile("quicksave.sav");
    const std::string good = bytesOf("quicksave.sav");
    const size_t picker = 16 + 9 * 36 + 88 + 4 + 4 * 4 + 4, pickerEnd = picker + recordOf(*p).size();
    const size_t workers = pickerEnd + 6 * 4, worker = workers + 4, jobs = worker + recordOf(*w).size();
    ASSERT_EQ(good.size(), jobs + 12 + 24);
    gm().endGame();

    const std::vector<Damage> cases = {
        {"map width 0", 0, 3, 0},
        {"negative map height", 4, 3, -3},
        {"a map larger than the file", 0, 3, 100000},
        {"a goods array too short", 340, 9, 3},
        {"an array longer than the file", 340, 9, 1 << 30},
        {"no such faction for the player", 340 + 84, 2, 7},
        {"the player in the town's place", 340 + 84, 2, 1},
        {"a negative count", 428, 0, -1},
        {"a count beyond the file", 448, 1, 1000000},
        {"a structure off the map", picker + 28, 1, 40},
        {"a negative name length", picker + 48, 8, -1},
        {"a name longer than the file", picker + 48, 8, 1 << 30},
        {"worker slots beyond any building", pickerEnd - 12, 1, 1000000},
        {"harvest slots unlike the worker slots", pickerEnd - 8, 1, 2},
        {"a worker count beyond the file", workers, 1, 1 << 28},
        {"a NaN speed", worker + 40, 0x40300000, 0x7ff80000},
        {"an unknown running action", worker + 48, TAction::REST, 99},
        {"action id 0", worker + 68, TAction::SPAWN, 0},
        {"a negative queue", worker + 64, 2, -2},
        {"a walk aimed off the map", worker + 100, 1, -7},
        {"a path tile off the map", worker + 128, 2, 3},
        {"a worker slot beyond its house's", jobs - 4, 0, 1},
        {"an offer of no good", jobs + 12 + 12, TGoods::GOODS_APPLES, 42},
        {"an offer count beyond the file", jobs + 8, 1, 1000000},
        // Values that fit the record but that no game writes.
        {"a tile image outside the table", 32, TResManager::IMG_TERRAIN, TResManager::IMAGE_SLOTS},
        {"a tile that half collides", 40, 0, 2},
        {"a tile of a fourth faction", 44, 2, 3},
        {"a building image outside the table", picker + 16, TResManager::IMG_OBJ1, -1},
        {"a building of no faction", picker + 24, 2, -1},
        {"the player as the neutral faction", 340 + 84, 2, 0},
        {"a load of no good", worker + 144, 0, TGoods::N_GOODS},
        {"no animation steps", worker + 176, 2, 0},
    };
    const MenuState before = menuState();
    expectEachRefused(good, cases, before);
    // Width times height times the bytes of a tile passes the 64-bit range.
    std::string huge = good.substr(0, 16);
    putInt(huge, 0, 0x5437000c);
    putInt(huge, 4, 0x65726f46);
    expectRefused(huge, before, "a map of 2^61 tiles");
    for (const std::string& tail : {std::string(1, '\0'), std::string(4, '\0'), recordOf(*w)})
        expectRefused(good + tail, before, std::to_string(tail.size()) + " bytes after the offers");
    for (size_t cut : {size_t(0), size_t(3), size_t(16), size_t(200), size_t(390), picker + 30, worker + 70, jobs + 30,
                       good.size() - 1}) {
        expectRefused(good.substr(0, cut), before, "cut at " + std::to_string(cut));
    }
    std::filesystem::create_directory("autosave.sav");
    EXPECT_EQ(gm().loadGameFromFile("autosave.sav"), 0);
    expectUnchanged(before, "a directory");
    EXPECT_TRUE(buildTemplates.empty());

    // The file undamaged loads.
    writeBytes("quicksave.sav", good);
    ASSERT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
    auto loaded = std::dynamic_pointer_cast<TFruitPicker>(tile(1, 1)->structure);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->workers[0]);
    EXPECT_EQ(actionIds(*loaded->workers[0]), (std::vector<int>{TAction::REST, TAction::SPAWN, TAction::WALKPATH}));
    EXPECT_EQ(player()->jobs->Count(), 1);
    EXPECT_EQ(buildTemplates.size(), size_t(N_BUILD_TEMPLATES));
}

// Records of harvests, loads and worker slots with values no game writes are refused as damage,
// while what a game does write loads: offers in the town's list as in the player's, a worker
// whose building is gone (left out), stocks beyond the capacity.
TEST_F(SaveFileTest, ValuesNoGameWritesAreRefused) {
    buildSmallGame(4, 4);
    own(0, 0, 3, 3, 2);
    auto bush = plantation(0, 0, TGoods::GOODS_APPLES, 0.5);
    auto crop = field(3, 0, 0.5);
    auto p = building<TFruitPicker>(1, 1, [](TFruitPicker& f) { f.init_TFruitPicker(10, 3, 2, 16.0); });
    auto townVendor = vendor(3, 3, 1);
    const TWorkerRef& w0 = p->workers[0];
    queueAction<TAction_Take>(w0, TGoods::GOODS_APPLES, goodsOf(p), p);
    w0->currentAction = std::dynamic_pointer_cast<TAction>(w0->actionQueue->RemoveFirst());
    w0->gender = 1;
    p->goods[TGoods::GOODS_APPLES] = 7;
    std::make_shared<TJob>()->init(p, 5, TGoods::GOODS_APPLES, 7.5);
    std::make_shared<TJob>()->init(townVendor, 5, TGoods::GOODS_JUICE, 4.0);
    player()->storage[TGoods::GOODS_CAKE] = 5000;
    gm().saveGameToFile("quicksave.sav");
    const std::string good = bytesOf("quicksave.sav");
    auto find = [&](const std::string& record) {
        const size_t at = good.find(record);
        EXPECT_NE(at, std::string::npos);
        return at + record.size();  // the end of the record
    };
    const size_t bushEnd = find(recordOf(*bush)), cropEnd = find(recordOf(*crop));
    const size_t w0Start = find(recordOf(*w0)) - recordOf(*w0).size(), w1End = find(recordOf(*p->workers[1]));
    gm().endGame();

    const std::vector<Damage> damaged = {
        {"a plantation of no good", bushEnd - 40, TGoods::GOODS_APPLES, -1},
        {"a plantation neither growing nor producing", bushEnd - 36, TFruit::PRODUCING, 0},
        {"a crop field of no good", cropEnd - 32, TGoods::GOODS_CROP, 9},
        {"a crop field neither growing nor producing", cropEnd - 28, TCrop::PRODUCING, 3},
        {"a load of no good", w0Start + 64, TGoods::GOODS_APPLES, 100},
        {"a worker cell past the animations", w0Start + 20, TWorker::FR_WALK, 8},
        {"an animation step past the last", w0Start + 108, 0, 2},
        {"a figure of a fifth look", w0Start + 116, 1, 1 << 28},
        {"two workers in one slot", w1End - 4, 1, 0},
    };
    expectEachRefused(good, damaged, menuState());

    // The second worker's building is gone from its record: it is left out, the rest loads.
    std::string houseless = good;
    ASSERT_EQ(intsAt(houseless, w1End - recordOf(*p->workers[1]).size() + 24, 2), (std::vector<int>{1, 1}));
    putInt(houseless, w1End - recordOf(*p->workers[1]).size() + 24, -1);
    putInt(houseless, w1End - recordOf(*p->workers[1]).size() + 28, -1);
    for (const std::string& file : {good, houseless}) {
        writeBytes("quicksave.sav", file);
        ASSERT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
        auto loaded = std::dynamic_pointer_cast<TFruitPicker>(tile(1, 1)->structure);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->workers[1] != nullptr, file == good);
        EXPECT_EQ(actionIds(*loaded->workers[0]), (std::vector<int>{TAction::TAKE}));
        EXPECT_EQ(player()->jobs->Count(), 1);
        EXPECT_EQ(town()->jobs->Count(), 1);
        EXPECT_EQ(player()->storage[TGoods::GOODS_CAKE], 5000);
    }
}

TEST_F(SaveFileTest, EscapeSavesTheGameAndTheMenuLoadsItBack) {
    makeManager();
    SeedRandom(11);
    gm().newGame();
    gm().state = TGameManager::STATE_GAME;
    for (int slot : {TResManager::IMG_TERRAIN, TResManager::IMG_OBJ1})
        images[slot] = blankImage(48);
    images[TResManager::IMG_WORKER] = blankImage(64, 16, 16);
    for (int i = 0; i < 20; ++i) frame(0.1);
    click(740, 90);  // the fruit picker, shown as the preview
    ASSERT_EQ(player()->state, TPlayer::BUILD);
    const int gold = player()->gold;
    headless::TapKey(KEY_ESCAPE);
    frame();
    ASSERT_EQ(gm().state, TGameManager::STATE_START);
    EXPECT_TRUE(std::filesystem::is_regular_file("autosave.sav"));
    EXPECT_FALSE(std::filesystem::exists("quicksave.sav"));
    std::set<std::string> labels;
    headless::ClearDrawCalls();
    gm().draw();
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::TEXT) labels.insert(c.text);
    EXPECT_TRUE(labels.count("Load Autosave"));
    EXPECT_FALSE(labels.count("Load Quicksave"));

    click(400, 220);  // Load Autosave
    ASSERT_EQ(gm().state, TGameManager::STATE_GAME);
    EXPECT_EQ(player()->gold, gold);
    EXPECT_EQ(player()->state, TPlayer::NONE);

    // The template left behind in the old game serves again, whole.
    click(740, 90);
    ASSERT_EQ(gm().player->buildId, 3);
    std::shared_ptr<TWarehouse> start;
    for (const auto& wh : Each<TWarehouse>(*player()->buildings)) start = wh;
    ASSERT_TRUE(start);
    TTileRef target;
    for (int dx = -4; dx <= 4 && !target; ++dx)
        for (int dy = -4; dy <= 4 && !target; ++dy) {
            const int x = DoubleToInt(start->coords->x) + dx, y = DoubleToInt(start->coords->y) + dy;
            PointRef p = TTileMap::getPos(x, y);
            const double sx = p->x + gm().scroll->x, sy = p->y + 8 + gm().scroll->y;
            if (sx > 20 && sx < 670 && sy > 40 && sy < 580 && buildTemplateAt(3)->placementPossible(2, x, y))
                target = tile(x, y);
        }
    ASSERT_TRUE(target);
    headless::SetMouse(int(target->pos->x + gm().scroll->x), int(target->pos->y + 8 + gm().scroll->y));
    frame();
    headless::Click(int(target->pos->x + gm().scroll->x), int(target->pos->y + 8 + gm().scroll->y));
    frame();
    auto placed = std::dynamic_pointer_cast<TFruitPicker>(target->structure);
    ASSERT_TRUE(placed);
    EXPECT_NE(placed, buildTemplateAt(3));
    ASSERT_EQ(placed->workers.size(), 3u);
    for (const TWorkerRef& w : placed->workers) EXPECT_TRUE(w && gm().objectList->Contains(w));
    for (int i = 0; i < 60; ++i) {
        frame();
        gm().draw();
    }

    click(678, 10);  // the side panel's save
    EXPECT_TRUE(std::filesystem::is_regular_file("quicksave.sav"));
    EXPECT_EQ(player()->state, TPlayer::NONE);
}

TEST_F(SaveFileTest, ReferencesFindWhatNowStandsOnTheirTile) {
    // A picker sent to three plantations: one razed since, one replaced by a crop field, one
    // still there; a resident's purchase waiting unseen.
    own(0, 0, 19, 19, 2);
    auto p = picker(5, 5);
    auto razed = plantation(4, 4, TGoods::GOODS_APPLES, 1.0);
    auto replaced = plantation(5, 4, TGoods::GOODS_APPLES, 1.0);
    auto kept = plantation(6, 4, TGoods::GOODS_APPLES, 1.0);
    p->currentJobs = {razed, replaced, kept};
    queueAction<TAction_pickFruit>(p->workers[0], 5.0, replaced);
    tile(4, 4)->eraseStructure();
    tile(5, 4)->eraseStructure();
    field(5, 4, 0.5);
    own(10, 10, 10, 10, 1);
    auto home = building<TTownHouse>(10, 10, [](TTownHouse& h) { h.init_TTownHouse(0, 2, 10, 1, 5, 2, 16.0); }, 1);
    queueAction<TAction_Buy>(home->workers[0], player(), home, 3.0, 1);
    gm().saveGameToFile("quicksave.sav");
    gm().endGame();

    ASSERT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
    auto loaded = std::dynamic_pointer_cast<TFruitPicker>(tile(5, 5)->structure);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->currentJobs,
              (std::vector<std::shared_ptr<TFruit>>{nullptr, nullptr, std::dynamic_pointer_cast<TFruit>(tile(6, 4)->structure)}));
    EXPECT_TRUE(loaded->currentJobs[2]);
    EXPECT_EQ(queued<TAction_pickFruit>(*loaded->workers[0], 0)->fruit, nullptr);

    auto house = std::dynamic_pointer_cast<TTownHouse>(tile(10, 10)->structure);
    ASSERT_TRUE(house);
    auto buy = queued<TAction_Buy>(*house->workers[0], 0);
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->control.lock(), gm().player);
    EXPECT_EQ(buy->townhouse.lock(), house);
    EXPECT_EQ(buy->invisible, 0);  // shown when it starts
    EXPECT_EQ(std::static_pointer_cast<TTown>(gm().players[1])->buildings->First(), house);
}

// Values a game never reaches but the record can hold, each of which once loaded and, a few
// frames later, ran a walker to infinity or an int past its range. Offsets are counted from the
// start or the end of the record that holds the field.
TEST_F(SaveFileTest, PositionsSpeedsAndCountsNoGameReachesAreRefused) {
    buildSmallGame(6, 6);  // wide enough for the buildings' reach of 10
    own(0, 0, 5, 5, 2);
    auto bush = plantation(0, 2, TGoods::GOODS_APPLES, 0.5);
    auto p = building<TFruitPicker>(1, 1, [](TFruitPicker& f) { f.init_TFruitPicker(10, 3, 1, 16.0); });
    auto m = mill(2, 1);
    auto v = vendor(3, 3);
    own(0, 3, 0, 3, 1);
    auto home = building<TTownHouse>(0, 3, [](TTownHouse& h) { h.init_TTownHouse(0, 2, 10, 1, 5, 2, 16.0); }, 1);
    const TWorkerRef& w = p->workers[0];
    queueAction<TAction_Spawn>(w, *p->pos);
    queueAction<TAction_WalkTo>(w, *NewPoint(bush->pos->x + 5, bush->pos->y + 1));
    auto path = std::make_shared<TList>();
    for (auto [x, y] : {std::pair{1, 1}, {1, 2}, {2, 2}}) path->AddLast(tile(x, y));
    queueAction<TAction_WalkPath>(w, path);
    std::make_shared<TJob>()->init(p, 5, TGoods::GOODS_APPLES, 7.5);
    gm().saveGameToFile("quicksave.sav");
    const std::string good = bytesOf("quicksave.sav");
    auto start = [&](const std::string& record) {
        const size_t at = good.find(record);
        EXPECT_NE(at, std::string::npos);
        return at;
    };
    const size_t ws = start(recordOf(*w)), we = ws + recordOf(*w).size();
    const size_t ms = start(recordOf(*m)), me = ms + recordOf(*m).size();
    const size_t ve = start(recordOf(*v)) + recordOf(*v).size();
    const size_t he = start(recordOf(*home)) + recordOf(*home).size();
    const size_t ps = start(recordOf(*gm().player));
    const size_t bs = start(recordOf(*bush)), job = good.size() - 24;
    // A town house ends with its happiness, reservations and expansions (arrays of 9, 9 and 4)
    // and a timer; before them its most residents, and further back its level.
    const size_t maxResidents = he - (4 + 8 * 9) - (4 + 4 * 9) - (4 + 4 * 4) - 4 - 8 - 4;
    const size_t houseLevel = maxResidents - 8 - 2 * (4 + 8 * 9) - 4 - 4;
    const double walkX = bush->pos->x + 5, pathX = tile(1, 2)->pos->x;
    gm().endGame();

    struct DoubleCase { const char* what; size_t at; double was, now; };
    const double huge = std::numeric_limits<double>::max();
    const DoubleCase doubles[] = {
        {"a worker far off the map", ws, p->pos->x, 1e6},
        {"a plantation far off the map", bs + 8, bush->pos->y, -1e6},
        {"a speed of 1.8e308", ws + 36, 16.0, huge},
        {"a walker going backwards", ws + 36, 16.0, -16.0},
        {"a spawn point far off the map", ws + 60, p->pos->x, -1e9},
        {"a walk target of 1.8e308", ws + 84, walkX, huge},
        {"a walk target two tiles below the map", ws + 92, bush->pos->y + 1, 80.0 + 64.0},
        {"a path point far off the map", ws + 116, pathX, 1e12},
    };
    struct IntCase { const char* what; size_t at; int was, now; };
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    const IntCase ints[] = {
        {"a windmill's sails on cell 2^31-1", me - 36, 0, most},
        {"a windmill's sails on cell -2^31", me - 36, 0, least},
        {"a building on picture cell 2^31-1", ms + 20, 25, most},
        {"a stock limit of 2^31-1", ve - 24, 0, most},
        {"a stock of 2^31-1", ve - 24 - 80 + 4, 0, most},
        {"a building drawn at scale 5", ve - 16, 1, 5},
        {"the player's reservation of -2^31", ps + 44 + 4 * TGoods::GOODS_APPLES, 0, least},
        {"negative stock in storage", ps + 4, 0, -1},
        {"gold of 2^31-1", ps + 80, 1000, most},
        {"a load of 2^31-1 units", we - 72, 0, most},
        {"a carrier of 2^31-1 units", we - 64, 5, most},
        {"a worker facing 7", we - 60, 1, 7},
        {"2^31-1 animation steps", we - 36, 2, most},
        {"a house at level 5", houseLevel, 0, 5},
        {"room for 2^31-1 residents", maxResidents, 10, most},
        {"more residents than room", maxResidents, 10, 4},
        {"an offer of 2^31-1 units", job + 8, 5, most},
        {"a trip of 2^20 actions", ws + 48, 3, 1 << 20},
    };
    const MenuState before = menuState();
    auto refused = [&](const std::string& bad, const std::string& what) {
        writeBytes("quicksave.sav", bad);
        EXPECT_EQ(gm().loadGameFromFile("quicksave.sav"), 0) << what;
        expectUnchanged(before, what);
    };
    for (const DoubleCase& c : doubles) {
        std::string bad = good;
        ASSERT_EQ(doubleAt(bad, c.at), c.was) << c.what;
        putDouble(bad, c.at, c.now);
        refused(bad, c.what);
    }
    for (const IntCase& c : ints) {
        std::string bad = good;
        ASSERT_EQ(intAt(bad, c.at), c.was) << c.what;
        putInt(bad, c.at, c.now);
        refused(bad, c.what);
    }

    // The same game is accepted as written, and with the largest values a game reaches.
    std::string edge = good;
    putDouble(edge, ws + 92, 80.0 + 9.0);  // a crop field's stand on the bottom tile
    putInt(edge, me - 36, 1);
    putInt(edge, ps + 80, 100000);
    for (const std::string& file : {good, edge}) {
        writeBytes("quicksave.sav", file);
        EXPECT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
    }
}

// The header is read before anything is made for it: a map wider than any game makes is refused
// even when the file holds all its tiles, and at once when a sparse file claims 10,000 x 10,000.
TEST_F(SaveFileTest, MapsLargerThanAGameMakesAreRefused) {
    const MenuState before = [] {
        buildSmallGame(2, 2);
        gm().saveGameToFile("small.sav");
        gm().endGame();
        return menuState();
    }();
    std::string sparse = bytesOf("small.sav").substr(0, 16);
    putInt(sparse, 0, 10000);
    putInt(sparse, 4, 10000);
    writeBytes("quicksave.sav", sparse);
    std::filesystem::resize_file("quicksave.sav", uint64_t(10000) * 10000 * 36 + 4096);
    EXPECT_EQ(gm().loadGameFromFile("quicksave.sav"), 0);
    expectUnchanged(before, "a sparse map of 10,000 x 10,000");

    buildSmallGame(60, 60);
    gm().saveGameToFile("largest.sav");
    gm().endGame();
    EXPECT_EQ(gm().loadGameFromFile("largest.sav"), 1);
    // One more column of tiles, copies of the last: a whole file of a map 61 tiles wide.
    std::string wide = bytesOf("largest.sav");
    const size_t tilesEnd = 16 + 60 * 60 * 36;
    wide.insert(tilesEnd, wide.substr(tilesEnd - 60 * 36, 60 * 36));
    putInt(wide, 0, 61);
    gm().endGame();
    const MenuState menu = menuState();
    writeBytes("quicksave.sav", wide);
    EXPECT_EQ(gm().loadGameFromFile("quicksave.sav"), 0);
    expectUnchanged(menu, "61 x 60 tiles");
}

// A game that has come to hold what no save can hold keeps the last good file: the save is
// refused in one line, and the next save of a sound game goes through.
TEST_F(SaveFileTest, AGameNoSaveCanHoldKeepsTheLastFile) {
    buildSmallGame(4, 4);
    own(0, 0, 3, 3, 2);
    auto p = picker(1, 1);
    gm().saveGameToFile("quicksave.sav");
    const std::string last = bytesOf("quicksave.sav");
    ASSERT_FALSE(last.empty());

    const double x = p->workers[0]->pos->x;
    for (double poison : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e9}) {
        p->workers[0]->pos->x = poison;
        testing::internal::CaptureStderr();
        EXPECT_EQ(gm().saveGameToFile("quicksave.sav"), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("cannot save \"quicksave.sav\""), std::string::npos) << said;
        EXPECT_EQ(bytesOf("quicksave.sav"), last) << poison;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("quicksave.sav", 0) == 0) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"quicksave.sav"});

    p->workers[0]->pos->x = x;
    p->goods[TGoods::GOODS_APPLES] = 3;
    gm().saveGameToFile("quicksave.sav");
    EXPECT_NE(bytesOf("quicksave.sav"), last);
    gm().endGame();
    EXPECT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
}

// A carrier whose warehouse is razed on its way is not saved, and neither is the reservation of
// the offer it took: a loaded game's reservations are those of its offers and of its carriers'
// taken offers, also when the file holds a reservation that no trip of it ends.
TEST_F(SaveFileTest, ALoadedGameReservesWhatItsOffersAndTripsHold) {
    own(0, 0, mapW - 1, mapH - 1, 2);
    auto gone = warehouse(5, 5);
    auto kept = warehouse(4, 8);
    streetLine(5, 6, 5, 8);
    auto a = picker(5, 9);
    auto b = picker(6, 8);
    const int apples = TGoods::GOODS_APPLES;
    a->goods[apples] = b->goods[apples] = 5;
    auto post = [&](const THouseRef& h, double lifetime) {
        auto job = std::make_shared<TJob>();
        job->init(h, 5, apples, lifetime);
        return job;
    };
    TJobRef fetched = post(a, 9.0);
    gone->update(0);
    ASSERT_EQ(gone->workers[0]->job, fetched);
    TJobRef carried = post(b, 9.0);
    kept->update(0);
    ASSERT_EQ(kept->workers[0]->job, carried);
    post(b, 9.5);  // standing
    frames(2);
    tile(5, 5)->eraseStructure();
    EXPECT_EQ(a->reserved[apples], 5);  // the homeless carrier still loads and gives it back
    gm().saveGameToFile("quicksave.sav");
    a.reset(), b.reset();

    auto reservedAt = [](int x, int y) { return std::dynamic_pointer_cast<THouse>(tile(x, y)->structure)->reserved; };
    ASSERT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
    EXPECT_EQ(reservedAt(5, 9)[apples], 0);
    EXPECT_EQ(reservedAt(6, 8)[apples], 10);

    // The same file as a game that wrote the stuck reservation saved it.
    std::string old = bytesOf("quicksave.sav");
    int64_t at = -1;
    std::string record;
    for (const TSaveField& f : traceSaveFile("quicksave.sav")) {
        if (f.field == "TStructure.coords.x" && intAt(old, f.at) == 5 && intAt(old, f.at + 4) == 9) record = f.record;
        if (f.record == record && f.field == "THouse.reserved") at = f.at;
    }
    ASSERT_GE(at, 0);
    ASSERT_EQ(intAt(old, at), TGoods::N_GOODS);
    putInt(old, at + 4 + 4 * apples, 5);
    writeBytes("old.sav", old);
    ASSERT_EQ(gm().loadGameFromFile("old.sav"), 1);
    EXPECT_EQ(reservedAt(5, 9)[apples], 0);
    EXPECT_EQ(reservedAt(6, 8)[apples], 10);
}

// A save cut short by a throw leaves nothing of itself behind in the reservations: a house's are
// its own again, not those the broken file was being written with.
TEST_F(SaveFileTest, ASaveThatThrowsLeavesTheHousesReservationsTheirOwn) {
    struct ThrowingPicker : TFruitPicker {
        int saveToFile(TStream& s) override {
            TFruitPicker::saveToFile(s);
            throw std::runtime_error("cut short");
        }
    };
    own(0, 0, mapW - 1, mapH - 1, 2);
    auto p = building<ThrowingPicker>(5, 5, [](TFruitPicker& f) { f.init_TFruitPicker(10, 3, 3, 16.0); });
    p->reserved.assign(TGoods::N_GOODS, 0);
    p->reserved[TGoods::GOODS_APPLES] = 7;  // held by no offer: the file says 0
    EXPECT_THROW(gm().saveGameToFile("quicksave.sav"), std::runtime_error);
    EXPECT_EQ(savedReservations(*p), p->reserved);
}

// A game loaded from a save writes that save again, byte for byte.
TEST_F(SaveFileTest, EverySaveAGameWroteLoadsAndSavesBackTheSame) {
    makeManager();
    const std::vector<std::filesystem::path> saves = recordedSaves();
    EXPECT_GE(saves.size(), 5u);
    for (const auto& save : saves) {
        ASSERT_EQ(gm().loadGameFromFile(save.string()), 1) << save;
        gm().saveGameToFile("again.sav");
        EXPECT_EQ(firstDifference(bytesOf(save.string()), save.string(), bytesOf("again.sav")), "") << save;
    }
}

// Right after a raze, offers, trips and harvesters still name what was razed: a save taken then
// loads to a game that saves the same file again.
TEST_F(SaveFileTest, SavesTakenRightAfterARazeSaveBackTheSame) {
    makeManager();
    ASSERT_TRUE(layouts::newWorldWithProductionRow(5));
    for (int id = 0; id < TGoods::N_GOODS; ++id) player()->storage[id] = 8;
    using Find = std::function<TTileRef()>;
    const Find fieldInASlot = [] {
        for (const auto& h : Each<THouse>(*player()->buildings)) {
            if (auto p = std::dynamic_pointer_cast<TFruitPicker>(h))
                for (const auto& f : p->currentJobs)
                    if (f && f->active) return f->tile.lock();
            if (auto p = std::dynamic_pointer_cast<TFarm>(h))
                for (const auto& f : p->currentJobs)
                    if (f && f->active) return f->tile.lock();
        }
        return TTileRef();
    };
    const Find offering = [] {
        for (const auto& j : Each<TJob>(*player()->jobs))
            if (j->structure && j->structure->active) return j->structure->tile.lock();
        return TTileRef();
    };
    const Find fetchingWarehouse = [] {
        for (const auto& w : Each<TWarehouse>(*player()->buildings))
            for (const TWorkerRef& c : w->workers)
                if (c && c->job && c->frame == TWorker::FR_WALK) return w->tile.lock();
        return TTileRef();
    };
    int n = 0;
    for (const Find& find : {fieldInASlot, offering, fetchingWarehouse, fieldInASlot, offering}) {
        TTileRef target;
        ASSERT_TRUE(runUntil([&] { return (target = find()) != nullptr; }, 600, 0.1)) << "raze " << n;
        target->eraseStructure();
        gm().saveGameToFile("quicksave.sav");
        ASSERT_EQ(gm().loadGameFromFile("quicksave.sav"), 1);
        gm().state = TGameManager::STATE_GAME;
        gm().saveGameToFile("again.sav");
        EXPECT_EQ(firstDifference(bytesOf("quicksave.sav"), "quicksave.sav", bytesOf("again.sav")), "") << "raze " << n;
        ++n;
    }
}

// A trace of a load names the record and field that each byte of the file belongs to: what the
// golden runs report when a save differs.
TEST_F(SaveFileTest, ATraceNamesTheRecordAndFieldOfEachByte) {
    buildSmallGame(3, 3);
    own(0, 0, 2, 2, 2);
    auto p = building<TFruitPicker>(1, 1, [](TFruitPicker& f) { f.init_TFruitPicker(10, 3, 1, 16.0); });
    queueAction<TAction_WalkTo>(p->workers[0], *p->pos);
    std::make_shared<TJob>()->init(p, 5, TGoods::GOODS_APPLES, 7.5);
    gm().saveGameToFile("quicksave.sav");
    const std::string b = bytesOf("quicksave.sav");
    const TTileMapRef map = gm().tilemap;
    const std::vector<TSaveField> fields = traceSaveFile("quicksave.sav");
    EXPECT_EQ(gm().tilemap, map);  // the game in play stays
    ASSERT_FALSE(fields.empty());
    auto at = [&](size_t i) {
        size_t k = 0;
        while (k + 1 < fields.size() && fields[k + 1].at <= int64_t(i)) ++k;
        return fields[k].record + " / " + fields[k].field;
    };
    const size_t worker = b.find(recordOf(*p->workers[0]));
    EXPECT_EQ(fields[0].at, 0);
    EXPECT_EQ(at(0), "header / width");
    EXPECT_EQ(at(16 + 5 * 36 + 20), "tile (1, 2) / TGameObject.frame");
    EXPECT_EQ(at(16 + 9 * 36 + 80), "player / TPlayer.gold");
    EXPECT_EQ(at(worker + 36), "worker 0 / TWorker.v");
    EXPECT_EQ(at(worker + 60), "worker 0 / TAction_WalkTo.moveTarget.x");
    EXPECT_EQ(at(b.size() - 10), "offer 0 of faction 2 / TJob.id");
    for (size_t k = 1; k < fields.size(); ++k) EXPECT_LT(fields[k - 1].at, fields[k].at) << fields[k].field;
}

// A save goes only to a regular file: a folder, FIFO or device in its place, or a link to a device,
// stays as it is, and the save says so in one line naming the save. A save that cannot be written
// names the save, not the copy it is checked with, and a damaged save the menu refuses says so.
TEST_F(SaveFileTest, RefusedSavesAndLoadsSayWhyInOneLine) {
    buildSmallGame(3, 3);
    const auto identity = [](const char* path) {
        struct stat st;
        if (::lstat(path, &st) != 0) return std::pair<unsigned, ino_t>{0, 0};
        return std::pair<unsigned, ino_t>{unsigned(st.st_mode & S_IFMT), st.st_ino};
    };
    const auto savesLeft = [] {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename().string().rfind("autosave.sav", 0) == 0) left.push_back(entry.path().filename());
        return left;
    };
    // Device nodes of our own where we may make them; the system's null device only for a user who
    // could not replace it anyway.
    const bool nodes = ::mknod("node", S_IFCHR | 0600, makedev(1, 3)) == 0;
    const std::string device = nodes ? (std::filesystem::current_path() / "node").string() : "/dev/null";
    struct Kind {
        const char* what;
        std::string reason;
    };
    std::vector<Kind> kinds = {{"folder", "Is a directory"}, {"FIFO", "a FIFO, not a regular file"}};
    if (nodes) kinds.push_back({"device", "a character device, not a regular file"});
    if (nodes || ::geteuid() != 0)
        kinds.push_back({"link", "\"" + device + "\" is a character device, not a regular file"});
    kinds.push_back({"loop of links", "Too many levels of symbolic links"});
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::string k = kind.what;
        int made = 0;
        if (k == "folder") made = ::mkdir("autosave.sav", 0700);
        if (k == "FIFO") made = ::mkfifo("autosave.sav", 0600);
        if (k == "device") made = ::mknod("autosave.sav", S_IFCHR | 0600, makedev(1, 3));
        if (k == "link") made = ::symlink(device.c_str(), "autosave.sav");
        if (k == "loop of links") made = ::symlink("autosave.sav", "autosave.sav");
        ASSERT_EQ(made, 0);
        const auto before = identity("autosave.sav");
        testing::internal::CaptureStderr();
        gm().saveGameToFile("autosave.sav");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot save \"autosave.sav\": " + kind.reason + "\n");
        EXPECT_EQ(identity("autosave.sav"), before);
        EXPECT_EQ(savesLeft(), std::vector<std::string>{"autosave.sav"});
        std::filesystem::remove("autosave.sav");
    }
    if (!nodes) {
        struct stat st;
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }

    // A disk that fills up: the check copy is the first to meet it.
    gm().saveGameToFile("autosave.sav");
    const std::string good = bytesOf("autosave.sav");
    ASSERT_GT(good.size(), 200u);
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    gm().saveGameToFile("autosave.sav");
    const std::string said = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(said, "cannot save \"autosave.sav\": File too large\n");
    EXPECT_EQ(bytesOf("autosave.sav"), good);
    EXPECT_EQ(savesLeft(), std::vector<std::string>{"autosave.sav"});

    // The menu offers the damaged save, which is refused with one line and nothing changed.
    writeBytes("autosave.sav", good.substr(0, good.size() - 3));
    gm().endGame();
    const MenuState menu = menuState();
    testing::internal::CaptureStderr();
    click(400, 220);  // Load Autosave
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot load \"autosave.sav\": it is damaged or not a save of this game\n");
    expectUnchanged(menu, "a damaged save");
}
