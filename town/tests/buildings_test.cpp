/*
 * Checks the building side of the economy on the fixture's small game: the template catalogue that
 * placed buildings copy, the storage capacity that listed warehouses give, how workers enter and
 * leave the game with their building, where a production line's icons go, and which warehouse a
 * factory worker fetches an input from. Each test puts its buildings down through the fixture's
 * helpers, then reads lists, fields or recorded draw calls.
 */
#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "platform/headless.h"

using BuildingTest = EconomyTest;

TEST_F(BuildingTest, TemplatesHoldTheirValuesButNoWorkers) {
    int before = gm().objectList->Count();
    TControl::loadBuildTemplates();
    ASSERT_EQ(int(buildTemplates.size()), N_BUILD_TEMPLATES);
    struct Row { int id; const char* name; int price, frame, workers; };
    // A workers count of -1 marks a template that is no house, so the slot checks below skip it;
    // for houses it is the length of the slot array.
    for (Row r : {Row{0, "Street", 5, 3, -1}, Row{1, "Warehouse", 200, 22, 5}, Row{2, "Vendor", 50, 28, 0},
                  Row{3, "Fruit Picker", 100, 24, 3}, Row{4, "Farm", 100, 27, 3}, Row{5, "Windmill", 150, 25, 1},
                  Row{6, "Cake Factory", 400, 21, 1}, Row{7, "Juice Factory", 400, 29, 1},
                  Row{8, "Berry Bush", 5, 11, -1}, Row{9, "Apple Tree", 5, 6, -1}, Row{10, "Cherry Tree", 5, 5, -1},
                  Row{11, "Banana Tree", 10, 4, -1}, Row{12, "Melon Field", 10, 7, -1},
                  Row{13, "Crop Field", 5, 2, -1}}) {
        TStructureRef t = buildTemplates[r.id];
        ASSERT_TRUE(t) << r.id;
        EXPECT_EQ(t->name, r.name);
        EXPECT_EQ(t->price, r.price) << r.name;
        EXPECT_EQ(t->frame, r.frame) << r.name;
        EXPECT_EQ(t->noUpdate, 1) << r.name;
        // A template is tied to no tile, so its weak tile reference is expired.
        EXPECT_TRUE(t->tile.expired()) << r.name;
        if (auto h = std::dynamic_pointer_cast<THouse>(t)) {
            // The length of the worker array is what placed copies fill; none is a live worker.
            EXPECT_EQ(int(h->workers.size()), r.workers) << r.name;
            for (const TWorkerRef& w : h->workers) EXPECT_EQ(w, nullptr) << r.name;
            EXPECT_EQ(h->imgId, TResManager::IMG_OBJ1);
            EXPECT_EQ(h->direction, 1);
        }
    }
    auto check = [](int id, int amount, int range) {
        auto h = std::static_pointer_cast<THouse>(buildTemplates[id]);
        EXPECT_EQ(h->amount, amount) << id;
        EXPECT_EQ(h->areaRange, range) << id;
    };
    // Warehouse, windmill and the two factories reach 10 tiles, the picker and the farm only 3;
    // every one holds an amount of 10.
    check(1, 10, 10), check(3, 10, 3), check(4, 10, 3), check(5, 10, 10), check(6, 10, 10), check(7, 10, 10);
    for (int id : {5, 6, 7}) {
        auto f = std::static_pointer_cast<TFactory>(buildTemplates[id]);
        EXPECT_EQ(f->rate, 5);
        EXPECT_EQ(f->cooldown, 12.0);
        EXPECT_EQ(f->timer, 12.0);
    }
    struct Plant { int id, good; };
    for (Plant p : {Plant{8, 0}, Plant{9, 1}, Plant{10, 2}, Plant{11, 4}, Plant{12, 3}}) {
        auto f = std::static_pointer_cast<TFruit>(buildTemplates[p.id]);
        EXPECT_EQ(f->fruitId, p.good);
        EXPECT_EQ(f->fruits.size(), 1u);
        // The literal is double(0.33f), the single-precision rate widened, not 0.33 itself.
        EXPECT_EQ(f->rate, 0.33000001311302185);
        EXPECT_EQ(f->state, TFruit::PRODUCING);
    }
    auto crop = std::static_pointer_cast<TCrop>(buildTemplates[13]);
    EXPECT_EQ(crop->fruitId, TGoods::GOODS_CROP);
    EXPECT_EQ(crop->rate, double(0.33f));
    EXPECT_EQ(gm().objectList->Count(), before);  // nothing entered the game

    // Built anew every time: fresh objects with the same values.
    TStructureRef oldWarehouse = buildTemplates[1];
    TControl::loadBuildTemplates();
    EXPECT_NE(buildTemplates[1], oldWarehouse);
    EXPECT_EQ(std::static_pointer_cast<THouse>(buildTemplates[1])->workers.size(), 5u);
}

TEST_F(BuildingTest, CapacityCountsTheWarehousesStillListed) {
    // Each of the two warehouses placed below adds 10 here, from 10 to 30; the picker adds
    // nothing.
    EXPECT_EQ(player()->getMaxCapacity(), 10);
    auto a = warehouse(2, 2);
    warehouse(6, 2);
    picker(4, 4);
    EXPECT_EQ(player()->getMaxCapacity(), 30);
    tile(2, 2)->eraseStructure();
    EXPECT_EQ(player()->getMaxCapacity(), 30);  // until the update pass unlinks it
    // The update pass unlinks the erased warehouse, and capacity drops by its 10.
    frames(1);
    EXPECT_EQ(player()->getMaxCapacity(), 20);

    int count = player()->buildings->Count();
    // A null object is ignored and the list keeps its count.
    player()->addObject(nullptr);
    EXPECT_EQ(player()->buildings->Count(), count);
    auto newest = std::dynamic_pointer_cast<THouse>(player()->buildings->First());
    EXPECT_EQ(newest->coords, tile(4, 4)->coords);  // newest first
}

TEST_F(BuildingTest, WorkersEnterTheGameOnlyWithTheirPlacedBuilding) {
    // A building the tile refuses (water here) keeps its workers out of the game.
    tile(3, 3)->collision = 1;
    tile(3, 3)->faction = 2;
    auto refused = std::make_shared<TWarehouse>();
    refused->init_THouse(tile(3, 3), 200, 1, 1, "Warehouse", 22, TResManager::IMG_OBJ1, 1);
    refused->init_TWarehouse(10, 10, 5, 16.0);
    // Placement returns 0, and neither the object list nor the draw list gains the building or any
    // of its five workers.
    EXPECT_EQ(tile(3, 3)->placeStructure(refused), 0);
    EXPECT_EQ(gm().objectList->Count(), 0);
    EXPECT_EQ(gm().drawList->Count(), 0);
    // The building held its workers' only strong references, so resetting it frees them.
    std::weak_ptr<TWorker> orphan = refused->workers[0];
    refused.reset();
    EXPECT_TRUE(orphan.expired());

    // A placed one: its workers stand at it, belong to it and follow it in both lists.
    auto placed = warehouse(5, 5);
    ASSERT_EQ(placed->workers.size(), 5u);
    // Six objects: the warehouse and its five workers, with the building first in each list.
    EXPECT_EQ(gm().objectList->Count(), 6);
    EXPECT_EQ(gm().objectList->First(), placed);
    EXPECT_EQ(gm().drawList->First(), placed);
    for (const TWorkerRef& w : placed->workers) {
        ASSERT_TRUE(w);
        EXPECT_TRUE(gm().objectList->Contains(w));
        EXPECT_TRUE(gm().drawList->Contains(w));
        EXPECT_EQ(w->house.lock(), placed);
        // Each worker gets its own position object at the building's coordinates, not the
        // building's point shared.
        EXPECT_NE(w->pos, placed->pos);
        EXPECT_EQ(w->pos->x, placed->pos->x);
        EXPECT_EQ(w->pos->y, placed->pos->y);
        EXPECT_EQ(w->maxCarry, 5);
        EXPECT_GE(w->gender, 0);
        EXPECT_LE(w->gender, 1);
    }

    // Erasing a building whose slots are empty only makes it inactive.
    auto empty = std::make_shared<TWarehouse>();
    // Made on no tile, so its five slots were never filled; the array keeps its length of 5 after
    // the erase.
    empty->init_THouse(nullptr, 200, 1, 1, "Warehouse", 22, TResManager::IMG_OBJ1, 1);
    empty->init_TWarehouse(10, 10, 5, 16.0);
    empty->erase();
    EXPECT_EQ(empty->active, 0);
    EXPECT_EQ(empty->workers.size(), 5u);
}

TEST_F(BuildingTest, ProductionLinePlacesIconsAroundTheArrow) {
    images[TResManager::IMG_FRUITS] = blankImage(16);
    THouse h;
    struct Case { std::vector<int> in, out; double arrowX, firstOutX; };
    // Input icons are 18 apart from x; the arrow sits 2 past the last input and the first output
    // 10 past the arrow: no inputs give 102 and 112, two inputs give 100 + 36 + 2 = 138 and 148.
    for (const Case& c : {Case{{}, {8}, 102, 112}, Case{{1, 8}, {6}, 138, 148}}) {
        headless::ClearDrawCalls();
        h.drawProduction(100, 50, c.in, c.out);
        std::vector<headless::DrawCall> icons;
        const headless::DrawCall* arrow = nullptr;
        for (const auto& d : headless::DrawCalls()) {
            if (d.kind == headless::DrawCall::IMAGE) icons.push_back(d);
            if (d.kind == headless::DrawCall::TEXT) arrow = &d;
        }
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->text, ">");
        EXPECT_EQ(arrow->x, c.arrowX);
        EXPECT_EQ(arrow->r, 0);
        ASSERT_EQ(icons.size(), c.in.size() + c.out.size());
        for (size_t i = 0; i < c.in.size(); ++i) {
            EXPECT_EQ(icons[i].x, 100 + 18 * double(i));
            EXPECT_EQ(icons[i].cell, c.in[i]);
            // Input icons are drawn at half scale.
            EXPECT_EQ(icons[i].sx, 0.5);
        }
        EXPECT_EQ(icons[c.in.size()].x, c.firstOutX);
        EXPECT_EQ(icons[c.in.size()].cell, c.out[0]);
    }
    double sx, sy;
    // Drawing the line leaves the draw scale back at 1.
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1);
}

TEST_F(BuildingTest, FetchGoesToTheNearestReachableWarehouse) {
    const int flour = TGoods::GOODS_FLOUR;
    // The factory at (10, 10), range 10; warehouses beside streets that lead to it.
    auto factory = baker(10, 10);
    TWorkerRef w = factory->workers[0];
    auto fetchTarget = [&]() -> THouseRef {
        w->actionQueue->Clear();
        factory->takeFromWareHouse(w, flour);
        // An empty queue means no warehouse was chosen.
        if (w->actionQueue->IsEmpty()) return nullptr;
        EXPECT_EQ(actionIds(*w), kFetchTrip);
        // A planned fetch fills the queue with kFetchTrip, whose TAKE at place 3 names the chosen
        // warehouse.
        return queued<TAction_Take>(*w, 3)->house;
    };
    auto far = warehouse(10, 14);  // 4 away
    // The street from (10, 11) to (10, 13) joins the two buildings, so a path exists.
    streetLine(10, 11, 10, 13);
    EXPECT_EQ(fetchTarget(), nullptr);  // no flour in storage
    player()->storage[flour] = 3;
    EXPECT_EQ(fetchTarget(), far);

    // A nearer one without a path does not block it; one as near and reachable but placed
    // later loses the tie to the older.
    warehouse(7, 10);
    warehouse(14, 10);
    streetLine(11, 10, 13, 10);
    EXPECT_EQ(fetchTarget(), far);

    // Exactly areaRange away is in reach; one tile further is not.
    factory->areaRange = 4;
    EXPECT_EQ(fetchTarget(), far);
    factory->areaRange = 3;
    EXPECT_EQ(fetchTarget(), nullptr);
    factory->areaRange = 10;

    // Two away and joined by the street at (10, 9), it beats the one 4 away.
    auto nearer = warehouse(10, 8);
    street(10, 9);
    EXPECT_EQ(fetchTarget(), nearer);
    // Nothing for a worker that already serves an offer.
    w->job = std::make_shared<TJob>();
    EXPECT_EQ(fetchTarget(), nullptr);
}
