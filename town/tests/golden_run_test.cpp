// Whole games played from fixed seeds through the player's own input, compared byte for byte with
// save files recorded earlier: any change to what the simulation does shows up here. A change that
// is meant to alter play re-records them: RECORD_GOLDEN=1 ctest -R GoldenRun (see DEVELOPERS.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "player.h"
#include "save_file.h"
#include "structures.h"
#include "town_fixture.h"
#include "warehouses.h"

namespace {

namespace fs = std::filesystem;

fs::path goldenDir() { return fs::path(__FILE__).parent_path() / "golden"; }

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool recording() {
    const char* v = std::getenv("RECORD_GOLDEN");
    return v && *v && std::string(v) != "0";
}

// Plays one game: a new world, a layout of streets, producers, factories and plantations set down
// around the start warehouse with the pointer, a few thousand frames at normal speed, razing and
// rebuilding, then as many at double speed.
class GoldenRun : public TownTest {
protected:
    TGameManager& gm() { return *gameManager; }
    TPlayer& player() { return *gameManager->player; }

    int sx = 0, sy = 0;  // the start warehouse
    int side = 0;        // which map edge it stands on; "u" runs from it toward the centre
    int frameNo = 0;

    // Local layout coordinates (u toward the centre, v across) to map tiles.
    std::pair<int, int> at(int u, int v) const {
        switch (side) {
            case 0: return {sx + v, sy + u};
            case 1: return {sx + v, sy - u};
            case 2: return {sx + u, sy + v};
            default: return {sx - u, sy + v};
        }
    }

    void frame() {
        sampleInput();
        gm().update(1.0 / 60 * gm().speed);
        gm().draw();
        headless::ClearDrawCalls();
        ++frameNo;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // The view centred on the tile (as far as the scroll limits allow) and the pointer on it.
    void pointAt(int u, int v) {
        auto [x, y] = at(u, v);
        gm().setScroll(*TTileMap::getPos(x, y));
        gm().scrollUpdate(0);
        PointRef p = TTileMap::getPos(x, y);
        headless::SetMouse(int(p->x + gm().scroll->x), int(p->y + 8 + gm().scroll->y));
    }
    void enterBuild(int id) {
        player().state = TPlayer::BUILD;
        player().buildId = id;
        if (TStructureRef t = buildTemplateAt(id)) gm().addObject(t);
    }
    void leaveBuild() {
        headless::PressMouse(MOUSE_RIGHT);
        headless::ReleaseMouse(MOUSE_RIGHT);
        frame();
    }
    void click(int id, int u, int v) {
        enterBuild(id);
        pointAt(u, v);
        frame();
        auto [x, y] = at(u, v);
        ASSERT_EQ(player().focusTile, gm().tilemap->data[x][y]) << "the pointer missed " << x << "," << y;
        headless::PressMouse(MOUSE_LEFT);
        headless::ReleaseMouse(MOUSE_LEFT);
        frame();
        leaveBuild();
    }
    void drag(int id, int u0, int v0, int u1, int v1) {
        enterBuild(id);
        pointAt(u0, v0);
        frame();
        headless::PressMouse(MOUSE_LEFT);
        frame();
        pointAt(u1, v1);
        frame();
        headless::ReleaseMouse(MOUSE_LEFT);
        frame();
        leaveBuild();
    }

    int countBuildings() {
        int n = 0;
        for (const auto& b : Each<TObject>(*player().buildings)) n += b != nullptr;
        return n;
    }

    void play(int seed) {
        SeedRandom(seed);
        makeManager();
        gm().newGame();
        gm().state = TGameManager::STATE_GAME;
        bool found = false;
        for (const auto& w : Each<TWarehouse>(*player().buildings)) {
            sx = DoubleToInt(w->coords->x);
            sy = DoubleToInt(w->coords->y);
            found = true;
        }
        ASSERT_TRUE(found);
        side = sy == 10 ? 0 : sy == 49 ? 1 : sx == 10 ? 2 : 3;
        player().gold = 100000;

        // Streets: a spine toward the centre and two cross streets.
        drag(0, 1, 0, 9, 0);
        drag(0, 3, -6, 3, -1);
        drag(0, 3, 1, 3, 6);
        drag(0, 7, -6, 7, -1);
        drag(0, 7, 1, 7, 6);
        frames(60);
        // Producers and their plantations and fields.
        click(3, 2, 1);                 // fruit picker
        drag(8, 1, 3, 2, 5);            // berry bushes
        drag(10, 4, 3, 5, 5);           // cherry trees
        click(4, 2, -1);                // farm
        drag(13, 1, -3, 2, -5);         // crop fields
        click(3, 6, 1);                 // a second picker
        drag(9, 5, 7, 8, 8);            // apple trees
        frames(300);
        // Factories, a second warehouse, and a second vendor.
        click(5, 4, -1);                // windmill
        click(7, 4, 1);                 // juice factory
        click(6, 6, -1);                // cake baker
        click(1, 8, 1);                 // warehouse
        click(2, 8, -1);                // vendor
        click(4, 8, -3);                // another farm
        drag(13, 9, -3, 10, -5);        // and its fields
        frames(2000);
        EXPECT_GE(countBuildings(), 10) << "the layout did not take";

        // Razing: a street piece in a cross street, some bushes and a factory, then rebuilding.
        click(-1, 3, -3);
        click(-1, 1, 3);
        click(-1, 6, -1);
        frames(600);
        click(0, 3, -3);
        click(6, 6, -1);
        frames(600);

        gm().speed = 2;
        frames(1500);
        click(-1, 7, 4);
        click(11, 9, 3);                // banana trees
        click(12, 9, 4);                // a melon field
        frames(1500);
        gm().saveGameToFile("golden.sav");
    }

    void compareWithGolden(const std::string& name) {
        const std::string now = readBytes("golden.sav");
        ASSERT_FALSE(now.empty());
        const fs::path recorded = goldenDir() / name;
        if (recording()) {
            fs::create_directories(goldenDir());
            std::ofstream(recorded, std::ios::binary | std::ios::trunc) << now;
            GTEST_SKIP() << "recorded " << recorded;
        }
        const std::string want = readBytes(recorded);
        ASSERT_FALSE(want.empty()) << "no recording at " << recorded;
        if (now == want) return;
        size_t i = 0;
        while (i < now.size() && i < want.size() && now[i] == want[i]) ++i;
        ADD_FAILURE() << name << ": the save file differs first at byte " << i << " (now " << now.size()
                      << " bytes, recorded " << want.size() << ")" << firstDifference(now, want, i);
    }

    // The record and field that byte i falls in, and its value in both files. Both files are alike
    // before i, so a load of either reads the same fields up to there; the longer one goes on.
    static std::string firstDifference(const std::string& now, const std::string& want, size_t i) {
        const std::string& longer = now.size() > want.size() ? now : want;
        std::ofstream("traced.sav", std::ios::binary | std::ios::trunc) << longer;
        const std::vector<TSaveField> fields = traceSaveFile("traced.sav");
        size_t k = 0;
        while (k + 1 < fields.size() && fields[k + 1].at <= int64_t(i)) ++k;
        if (fields.empty() || fields[k].at > int64_t(i)) return "";
        const TSaveField& f = fields[k];
        const size_t from = size_t(f.at);
        const size_t to = k + 1 < fields.size() ? size_t(fields[k + 1].at) : longer.size();
        std::ostringstream out;
        out << ", in " << f.record << ", field " << f.field << " (bytes " << from << " to " << to << "): ";
        if (to - from == 4 || to - from == 8)
            out << "now " << valueAt(now, from, to - from) << ", recorded " << valueAt(want, from, to - from);
        else  // an array, name or reference: the bytes from the first that differs
            out << "from its byte " << i - from << ", now " << valueAt(now, i, std::min<size_t>(8, to - i))
                << ", recorded " << valueAt(want, i, std::min<size_t>(8, to - i));
        return out.str();
    }
    static std::string valueAt(const std::string& bytes, size_t at, size_t n) {
        if (at + n > bytes.size()) return "past the file's end";
        std::ostringstream out;
        if (n == 4) {
            int32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            out << v;
        } else if (n == 8) {
            double v;
            std::memcpy(&v, bytes.data() + at, 8);
            out << std::setprecision(17) << v;
        } else {
            for (size_t j = 0; j < n; ++j)
                out << (j ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << (int(bytes[at + j]) & 0xff);
        }
        return out.str();
    }
};

}  // namespace

TEST_F(GoldenRun, SeedA) {
    play(1);
    compareWithGolden("tembrook_seed1.sav");
}

TEST_F(GoldenRun, SeedB) {
    play(4242);
    compareWithGolden("tembrook_seed4242.sav");
}
