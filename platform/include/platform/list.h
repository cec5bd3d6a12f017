#pragma once
// A doubly linked list of shared objects with link handles.
//
// - AddFirst/AddLast return the link; TLink::Remove unlinks in constant time and is a no-op
//   on a link that is already removed. Removing a link drops its reference to the object, so
//   an object holding its own link makes no lasting reference cycle.
// - Enumeration runs front to back and survives removal of the element it stands on; an
//   element added at the front during a walk is not reached, one appended at the end is
//   (also when the last element was just removed).
// - Sort is a bottom-up merge sort: of two heads, the later run's goes first only when
//   compare(earlier, later), negated when ascending is false, is above 0.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/object.h"

class TList;
class TLink;
using TLinkRef = std::shared_ptr<TLink>;
using TListRef = std::shared_ptr<TList>;

class TLink {
public:
    // The object held, or nullptr once the link was removed.
    const TObjectRef& Value() const { return value_; }
    bool IsLive() const { return list_ != nullptr; }
    void Remove();
    // Neighbouring live links, or nullptr at either end.
    TLinkRef NextLink() const;
    TLinkRef PrevLink() const;
    // The next link of a live link, without taking a reference; nullptr at the end.
    const TLink* NextRaw() const { return next_.get(); }

private:
    friend class TList;
    friend class TListEnum;
    TObjectRef value_;
    TList* list_ = nullptr;
    TLinkRef next_;           // strong forward chain
    std::weak_ptr<TLink> prev_;
    TLinkRef deadPrev_;       // kept after removal so a walk can resume behind it
    uint64_t stamp_ = 0;      // the list's change count when linked, or when removed
    bool front_ = false;      // added by AddFirst
};

class TListEnum {
public:
    explicit TListEnum(const TList* list) : list_(list) {}
    bool HasNext();
    TObjectRef NextObject();
    // NextObject without handing out a reference: steps onto the next element, false at the
    // end; the object is then Current() until the next step.
    bool Step();
    const TObjectRef& Current() const;

private:
    TLinkRef Peek();
    const TList* list_;
    TLinkRef current_;  // link last returned, or nullptr before the first
    bool started_ = false;
};

class TList {
public:
    using CompareFn = std::function<int(const TObjectRef&, const TObjectRef&)>;

    TList();
    ~TList();
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    TLinkRef AddFirst(TObjectRef obj);
    TLinkRef AddLast(TObjectRef obj);
    // Removes the first element holding this very object; 1 when found.
    int Remove(const TObjectRef& obj);
    void Clear();
    int Count() const;
    int IsEmpty() const;
    TObjectRef First() const;
    TObjectRef Last() const;
    TObjectRef RemoveFirst();
    TObjectRef RemoveLast();
    TObjectRef ValueAtIndex(int index) const;
    TLinkRef FirstLink() const;
    // The first link without taking a reference; nullptr when empty.
    const TLink* FirstLinkRaw() const;
    TLinkRef LastLink() const;
    int Contains(const TObjectRef& obj) const;
    TListRef Copy() const;
    void Reverse();
    // Without a comparison function the objects' own Compare is used.
    void Sort(int ascending = 1, const CompareFn& compare = nullptr);

    TListEnum ObjectEnumerator() const { return TListEnum(this); }
    // Grows with every addition, removal, clearing, sort and reversal: what was learnt from the
    // list holds while it is unchanged.
    uint64_t ChangeCount() const { return stamp_; }

    // Range-for over the objects, with the same removal rules as TListEnum.
    class Iterator {
    public:
        explicit Iterator(const TList* list) : e_(list), done_(list == nullptr) { Advance(); }
        const TObjectRef& operator*() const { return cur_; }
        Iterator& operator++() { Advance(); return *this; }
        bool operator!=(const Iterator& o) const { return done_ != o.done_; }

    private:
        void Advance() {
            if (!done_ && e_.Step()) cur_ = e_.Current();
            else { done_ = true; cur_.reset(); }
        }
        TListEnum e_;
        bool done_;
        TObjectRef cur_;
    };
    Iterator begin() const { return Iterator(this); }
    Iterator end() const { return Iterator(nullptr); }

private:
    friend class TLink;
    friend class TListEnum;
    void Unlink(TLink& link);
    void Relink(const TLinkRef* order, size_t n);
    TLinkRef head_;  // sentinel; head_->next_ is the first element
    TLink* tail_;    // last live link, or the sentinel
    int count_ = 0;
    uint64_t stamp_ = 0;
};

// Typed walk: for (auto& w : Each<TWorker>(list)) ... skips elements of other classes.
template <class T>
class TypedRange {
public:
    explicit TypedRange(const TList& list) : list_(list) {}
    class Iterator {
    public:
        Iterator(const TList* l) : e_(l), done_(l == nullptr) { Skip(); }
        const std::shared_ptr<T>& operator*() const { return cur_; }
        Iterator& operator++() { Skip(); return *this; }
        bool operator!=(const Iterator& o) const { return done_ != o.done_; }

    private:
        void Skip() {
            while (!done_ && e_.Step()) {
                const TObjectRef& value = e_.Current();
                if (T* p = ObjectAs<T>(value.get())) {
                    cur_ = std::shared_ptr<T>(value, p);
                    return;
                }
            }
            done_ = true;
            cur_.reset();
        }
        TListEnum e_;
        bool done_;
        std::shared_ptr<T> cur_;
    };
    Iterator begin() const { return Iterator(&list_); }
    Iterator end() const { return Iterator(nullptr); }

private:
    const TList& list_;
};

template <class T>
TypedRange<T> Each(const TList& list) { return TypedRange<T>(list); }

// A walk for hot loops that only look: visit(T&, const TObjectRef&) for the elements that are Ts,
// front to back, until it returns true. No references are taken, so the list must stay unchanged
// during the walk, except by the call that returns true (the walk ends there). True when a call did.
template <class T, class Visit>
bool VisitUntil(const TList& list, Visit visit) {
    for (const TLink* link = list.FirstLinkRaw(); link;) {
        const TLink* next = link->NextRaw();
        const TObjectRef& value = link->Value();
        if (T* p = ObjectAs<T>(value.get()))
            if (visit(*p, value)) return true;
        link = next;
    }
    return false;
}
