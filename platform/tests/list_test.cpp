#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/list.h"

namespace {

struct Item : TObject {
    int key;
    std::string name;
    TLinkRef link;  // objects keep their own links, as the games do
    Item(int k, std::string n) : key(k), name(std::move(n)) {}
    // Higher keys first, like a score table (other minus this).
    int Compare(const TObject& other) const override { return static_cast<const Item&>(other).key - key; }
};
using ItemRef = std::shared_ptr<Item>;

ItemRef Make(int key, const std::string& name) { return std::make_shared<Item>(key, name); }

std::string Names(const TList& list) {
    std::string s;
    for (auto& it : Each<Item>(list)) s += it->name;
    return s;
}

int KeyOf(const TObjectRef& o) { return std::static_pointer_cast<Item>(o)->key; }

// Answers 0 on ties.
int ThreeWay(const TObjectRef& a, const TObjectRef& b) { return (KeyOf(a) > KeyOf(b)) - (KeyOf(a) < KeyOf(b)); }
// Never answers 0, as the town game's path-node comparison: 1 when a < b, else -1.
int NodeCompare(const TObjectRef& a, const TObjectRef& b) { return KeyOf(a) < KeyOf(b) ? 1 : -1; }
// Never answers 0, as the town game's job comparison: 1 when a >= b, else -1.
int JobCompare(const TObjectRef& a, const TObjectRef& b) { return KeyOf(a) >= KeyOf(b) ? 1 : -1; }

TEST(ListSort, EqualElementsReversedByAComparisonThatNeverAnswersZero) {
    TList list;
    list.AddLast(Make(7, "P"));
    list.AddLast(Make(5, "Q"));
    list.AddLast(Make(7, "R"));
    list.Sort(0, NodeCompare);
    EXPECT_EQ(Names(list), "QRP");
}

// Against a reference built from the library's stable sort: a comparison answering 0 on ties
// sorts stably; one that never answers 0 equals "reverse, then sort stably".
TEST(ListSort, MatchesStableSortOrReversedStableSortOnRandomLists) {
    std::mt19937 gen(7);
    for (int n = 0; n <= 40; ++n) {
        std::vector<ItemRef> items;
        for (int i = 0; i < n; ++i) items.push_back(Make(int(gen() % 5), std::string(1, char('!' + i))));
        auto byKey = [](const ItemRef& a, const ItemRef& b) { return a->key < b->key; };
        auto fill = [&](TList& l) {
            for (auto& it : items) l.AddLast(it);
        };
        auto names = [](const std::vector<ItemRef>& v) {
            std::string s;
            for (auto& it : v) s += it->name;
            return s;
        };

        std::vector<ItemRef> stable = items;
        std::stable_sort(stable.begin(), stable.end(), byKey);
        std::vector<ItemRef> flipped(items.rbegin(), items.rend());
        std::stable_sort(flipped.begin(), flipped.end(), byKey);
        std::vector<ItemRef> stableDesc = items;
        std::stable_sort(stableDesc.begin(), stableDesc.end(), [](auto& a, auto& b) { return a->key > b->key; });

        TList a, b, c, d, e;
        fill(a), fill(b), fill(c), fill(d), fill(e);
        a.Sort(1, ThreeWay);
        EXPECT_EQ(Names(a), names(stable)) << n;
        b.Sort(0, NodeCompare);
        EXPECT_EQ(Names(b), names(flipped)) << n;
        c.Sort(1, JobCompare);
        EXPECT_EQ(Names(c), names(flipped)) << n;
        d.Sort(0, ThreeWay);
        EXPECT_EQ(Names(d), names(stableDesc)) << n;
        e.Sort();  // the objects' own Compare: higher keys first, ties kept
        EXPECT_EQ(Names(e), names(stableDesc)) << n;
        EXPECT_EQ(e.Count(), n);
    }
}

TEST(ListSort, KeepsTheLinksTheObjectsHold) {
    TList list;
    std::vector<ItemRef> items;
    for (int k : {3, 1, 2}) {
        items.push_back(Make(k, std::to_string(k)));
        items.back()->link = list.AddFirst(items.back());
    }
    list.Sort(1, ThreeWay);
    ASSERT_EQ(Names(list), "123");
    items[1]->link->Remove();  // key 1, now at the front
    EXPECT_EQ(Names(list), "23");
    EXPECT_EQ(KeyOf(list.Last()), 3);
    list.AddLast(Make(9, "9"));
    EXPECT_EQ(Names(list), "239");
}

TEST(ListWalk, SurvivesRemovalOfTheCurrentElement) {
    TList list;
    std::vector<ItemRef> items;
    for (const char* n : {"A", "B", "C", "D", "E"}) {
        items.push_back(Make(0, n));
        items.back()->link = list.AddLast(items.back());
    }
    std::string seen;
    for (auto& it : Each<Item>(list)) {
        seen += it->name;
        if (it->name == "B") it->link->Remove();
        if (it->name == "C") {  // the current one and its successor
            it->link->Remove();
            list.Remove(items[3]);
        }
        if (it->name == "E") list.AddFirst(Make(0, "F"));  // front: behind the walk
    }
    EXPECT_EQ(seen, "ABCE");
    EXPECT_EQ(Names(list), "FAE");
    EXPECT_EQ(list.Count(), 3);
}

TEST(ListWalk, ReachesWhatIsAppendedEvenAfterTheLastWasRemoved) {
    TList list;
    auto a = Make(0, "A"), b = Make(0, "B");
    a->link = list.AddLast(a);
    b->link = list.AddLast(b);
    std::string seen;
    for (auto& it : Each<Item>(list)) {
        seen += it->name;
        if (it->name == "B") {  // out of range, then topped up
            it->link->Remove();
            list.AddLast(Make(0, "C"));
        }
    }
    EXPECT_EQ(seen, "ABC");

    // The only element removed: an append is reached, a front insertion is not.
    TList single;
    auto x = Make(0, "X");
    x->link = single.AddLast(x);
    seen.clear();
    auto e = single.ObjectEnumerator();
    while (e.HasNext()) {
        auto it = std::static_pointer_cast<Item>(e.NextObject());
        seen += it->name;
        if (it == x) {
            x->link->Remove();
            single.AddFirst(Make(0, "F"));
            single.AddLast(Make(0, "Y"));
        }
    }
    EXPECT_EQ(seen, "XY");
    EXPECT_EQ(Names(single), "FY");
}

TEST(ListRemove, ByLinkByIdentityAndFromTheEnds) {
    TList list;
    auto a = Make(1, "A"), b = Make(2, "B"), c = Make(3, "C"), twin = Make(2, "B");
    a->link = list.AddLast(a);
    b->link = list.AddLast(b);
    c->link = list.AddLast(c);
    EXPECT_EQ(list.Remove(twin), 0);  // equal, but not the same object
    b->link->Remove();
    b->link->Remove();  // a second removal does nothing
    EXPECT_FALSE(b->link->IsLive());
    EXPECT_EQ(b->link->Value(), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Remove(b), 0);
    EXPECT_EQ(Names(list), "AC");
    EXPECT_EQ(a->link->NextLink(), c->link);
    EXPECT_EQ(c->link->PrevLink(), a->link);
    EXPECT_EQ(a->link->PrevLink(), nullptr);

    list.AddFirst(b);
    EXPECT_EQ(list.ValueAtIndex(0), b);
    EXPECT_EQ(list.ValueAtIndex(2), c);
    EXPECT_EQ(list.ValueAtIndex(3), nullptr);
    EXPECT_EQ(list.RemoveLast(), c);
    EXPECT_EQ(list.RemoveFirst(), b);
    EXPECT_EQ(list.Remove(a), 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RemoveFirst(), nullptr);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    a->link->Remove();  // already gone with Remove(a)
    list.AddLast(c);
    EXPECT_EQ(Names(list), "C");
}

TEST(ListCopyReverse, CopyKeepsOrderAndReverseWorksInPlace) {
    TList list;
    for (const char* n : {"A", "B", "C", "D"}) list.AddLast(Make(0, n));
    auto copy = list.Copy();
    list.Reverse();
    EXPECT_EQ(Names(list), "DCBA");
    EXPECT_EQ(Names(*copy), "ABCD");
    EXPECT_EQ(copy->First(), list.Last());  // the same objects
    list.AddLast(Make(0, "E"));
    list.AddFirst(Make(0, "F"));
    EXPECT_EQ(Names(list), "FDCBAE");
    // The back links follow the new order: walk backwards, then unlink from the middle and the end.
    std::string back;
    for (TLinkRef l = list.LastLink(); l; l = l->PrevLink()) back += static_cast<Item&>(*l->Value()).name;
    EXPECT_EQ(back, "EABCDF");
    list.FirstLink()->NextLink()->NextLink()->Remove();
    list.RemoveLast();
    list.AddLast(Make(0, "G"));
    EXPECT_EQ(Names(list), "FDBAG");
}

// Whatever changes the list's contents or order counts as a change; looking does not.
TEST(ListChangeCount, CountsEveryChangeAndNoLook) {
    TList list;
    auto a = Make(1, "A");
    std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"AddLast", [&] { a->link = list.AddLast(a); }},
        {"AddFirst", [&] { list.AddFirst(Make(2, "B")); }},
        {"Sort", [&] { list.Sort(); }},
        {"Reverse", [&] { list.Reverse(); }},
        {"TLink::Remove", [&] { a->link->Remove(); }},
        {"Remove", [&] { list.Remove(list.First()); }},
        {"Clear", [&] { list.Clear(); }},
    };
    for (auto& [name, change] : changes) {
        const uint64_t before = list.ChangeCount();
        change();
        EXPECT_GT(list.ChangeCount(), before) << name;
    }
    list.AddLast(a);
    list.AddLast(Make(3, "C"));
    const uint64_t before = list.ChangeCount();
    for (auto& item : Each<Item>(list)) EXPECT_TRUE(list.Contains(item));
    list.Copy();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.ChangeCount(), before);
}

// An object holding its own link must be freed once it leaves the list, however it leaves.
TEST(ListOwnership, NoCycleLeftBehind) {
    std::weak_ptr<Item> removed, cleared, destroyed, walkedPast;
    TList keep;
    {
        auto a = Make(0, "A"), b = Make(0, "B");
        a->link = keep.AddLast(a);
        b->link = keep.AddLast(b);
        removed = a;
        a->link->Remove();
        walkedPast = b;
        for (auto& it : Each<Item>(keep)) it->link->Remove();  // a walk ends on a removed link
    }
    EXPECT_TRUE(removed.expired());
    EXPECT_TRUE(walkedPast.expired());
    {
        TList list;
        auto c = Make(0, "C");
        c->link = list.AddFirst(c);
        cleared = c;
        c.reset();
        list.Clear();
        EXPECT_TRUE(cleared.expired());
        EXPECT_EQ(list.Count(), 0);
    }
    {
        auto list = std::make_shared<TList>();
        auto d = Make(0, "D"), e = Make(0, "E");
        d->link = list->AddFirst(d);
        e->link = list->AddFirst(e);
        list->AddLast(d);  // the same object twice
        destroyed = d;
        d.reset();
        list.reset();
        EXPECT_TRUE(destroyed.expired());
        EXPECT_FALSE(e->link->IsLive());
    }
}

}  // namespace
