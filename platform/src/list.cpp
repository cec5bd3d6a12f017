#include "platform/list.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/pool.h"

// Links form a strong forward chain from the list's sentinel, with weak back pointers, so a
// list never owns itself. A removed link lets go of its object at once (objects that keep
// their own link make no cycle) but keeps its old next link and a strong pointer to its old
// predecessor: an enumerator standing on it can still find where the walk goes on. Those
// pointers only ever lead to links that were removed later or are still live, so they never
// close a cycle either.

void TLink::Remove() {
    if (list_) list_->Unlink(*this);
}

TLinkRef TLink::NextLink() const {
    return list_ ? next_ : nullptr;
}

TLinkRef TLink::PrevLink() const {
    if (!list_) return nullptr;
    TLinkRef p = prev_.lock();
    return p == list_->head_ ? nullptr : p;
}

TLinkRef TListEnum::Peek() {
    if (!list_) return nullptr;
    if (!started_) return list_->head_->next_;
    if (!current_) return nullptr;
    if (current_->list_) return current_->next_;

    // The link we stand on was removed: the first live link of its old successors, if any.
    TLinkRef last = current_;
    TLinkRef n = current_->next_;
    while (n && !n->list_) {
        last = n;
        n = n->next_;
    }
    if (n) return n;

    // It was (or its removed successors were) at the end: go on behind the nearest live
    // predecessor, which reaches what was appended since.
    TLinkRef p = last->deadPrev_;
    while (p && !p->list_) p = p->deadPrev_;
    if (!p) return nullptr;
    TLinkRef q = p->next_;
    if (p == list_->head_) {
        // Everything left was added after the removal; what went to the front stays unvisited.
        while (q && q->front_ && q->stamp_ > last->stamp_) q = q->next_;
    }
    return q;
}

bool TListEnum::HasNext() {
    return Peek() != nullptr;
}

const TLink* TList::FirstLinkRaw() const {
    return head_->next_.get();
}

bool TListEnum::Step() {
    if (list_ && started_ && current_ && current_->list_) {
        // Standing on a live link: the next one is its successor.
        if (!current_->next_) {
            current_.reset();
            return false;
        }
        current_ = current_->next_;
        return true;
    }
    TLinkRef next = Peek();
    started_ = true;
    if (!next) {
        current_.reset();
        return false;
    }
    current_ = std::move(next);
    return true;
}

const TObjectRef& TListEnum::Current() const {
    return current_->value_;
}

TObjectRef TListEnum::NextObject() {
    return Step() ? current_->value_ : nullptr;
}

TList::TList() : head_(MakePooled<TLink>()), tail_(head_.get()) {
    head_->list_ = this;
}

TList::~TList() {
    Clear();
    head_->list_ = nullptr;
}

TLinkRef TList::AddFirst(TObjectRef obj) {
    auto link = MakePooled<TLink>();
    link->value_ = std::move(obj);
    link->list_ = this;
    link->front_ = true;
    link->stamp_ = ++stamp_;
    link->next_ = head_->next_;
    link->prev_ = head_;
    if (link->next_) link->next_->prev_ = link;
    else tail_ = link.get();
    head_->next_ = link;
    ++count_;
    return link;
}

TLinkRef TList::AddLast(TObjectRef obj) {
    auto link = MakePooled<TLink>();
    link->value_ = std::move(obj);
    link->list_ = this;
    link->stamp_ = ++stamp_;
    TLinkRef prev = tail_ == head_.get() ? head_ : tail_->prev_.lock()->next_;
    link->prev_ = prev;
    prev->next_ = link;
    tail_ = link.get();
    ++count_;
    return link;
}

void TList::Unlink(TLink& link) {
    TLinkRef prev = link.prev_.lock();
    TLinkRef self = prev->next_;  // keeps the link alive while it is taken out
    TLinkRef next = link.next_;
    prev->next_ = next;
    if (next) next->prev_ = prev;
    else tail_ = prev.get();
    link.prev_.reset();
    link.deadPrev_ = std::move(prev);
    link.list_ = nullptr;
    link.stamp_ = ++stamp_;
    --count_;
    // The object goes last: its destructor may touch this list again.
    TObjectRef value = std::move(link.value_);
}

int TList::Remove(const TObjectRef& obj) {
    for (TLink* p = head_->next_.get(); p; p = p->next_.get()) {
        if (p->value_ == obj) {
            Unlink(*p);
            return 1;
        }
    }
    return 0;
}

void TList::Clear() {
    // Iterative, so a long chain is not destroyed by recursion; every pointer is cut, so
    // removed links that something still holds keep nothing of the list alive.
    TLinkRef p = std::move(head_->next_);
    head_->next_.reset();
    tail_ = head_.get();
    count_ = 0;
    ++stamp_;
    // Room kept between clearings, so that clearing allocates nothing once it has grown; a
    // clearing from inside a destructor run by this one takes its own. The room is never
    // destroyed: lists are cleared by destructors that run after the thread's own objects.
    thread_local std::vector<TObjectRef>* const kept = new std::vector<TObjectRef>();
    thread_local bool keptBusy = false;
    std::vector<TObjectRef> own;
    std::vector<TObjectRef>& values = keptBusy ? own : *kept;
    const bool usesKept = !keptBusy;
    keptBusy = true;
    while (p) {
        TLinkRef n = std::move(p->next_);
        p->next_.reset();
        p->prev_.reset();
        p->deadPrev_.reset();
        p->list_ = nullptr;
        p->stamp_ = stamp_;
        values.push_back(std::move(p->value_));
        p->value_.reset();
        p = std::move(n);
    }
    // Objects are let go after the list is consistent (their destructors may use it).
    values.clear();
    if (usesKept) keptBusy = false;
}

int TList::Count() const {
    return count_;
}

int TList::IsEmpty() const {
    return count_ == 0;
}

TObjectRef TList::First() const {
    return head_->next_ ? head_->next_->value_ : nullptr;
}

TObjectRef TList::Last() const {
    return tail_ != head_.get() ? tail_->value_ : nullptr;
}

TObjectRef TList::RemoveFirst() {
    if (!head_->next_) return nullptr;
    TObjectRef v = head_->next_->value_;
    Unlink(*head_->next_);
    return v;
}

TObjectRef TList::RemoveLast() {
    if (tail_ == head_.get()) return nullptr;
    TObjectRef v = tail_->value_;
    Unlink(*tail_);
    return v;
}

TObjectRef TList::ValueAtIndex(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    TLink* p = head_->next_.get();
    for (int i = 0; i < index; ++i) p = p->next_.get();
    return p->value_;
}

TLinkRef TList::FirstLink() const {
    return head_->next_;
}

TLinkRef TList::LastLink() const {
    if (tail_ == head_.get()) return nullptr;
    return tail_->prev_.lock()->next_;
}

int TList::Contains(const TObjectRef& obj) const {
    for (TLink* p = head_->next_.get(); p; p = p->next_.get())
        if (p->value_ == obj) return 1;
    return 0;
}

TListRef TList::Copy() const {
    auto copy = MakePooled<TList>();
    for (TLink* p = head_->next_.get(); p; p = p->next_.get()) copy->AddLast(p->value_);
    return copy;
}

// Puts the links back into the chain in the given order; the links (and the handles the
// games keep) stay the same.
void TList::Relink(const TLinkRef* order, size_t n) {
    TLinkRef prev = head_;
    for (size_t i = 0; i < n; ++i) {
        prev->next_ = order[i];
        order[i]->prev_ = prev;
        prev = order[i];
    }
    prev->next_.reset();
    tail_ = prev.get();
}

void TList::Reverse() {
    if (count_ < 2) return;
    ++stamp_;
    // In place, so reversing allocates nothing; the links stay the same.
    TLinkRef p = std::move(head_->next_);
    tail_ = p.get();
    TLinkRef done;
    while (p) {
        TLinkRef n = std::move(p->next_);
        p->next_ = std::move(done);
        if (p->next_) p->next_->prev_ = p;
        done = std::move(p);
        p = std::move(n);
    }
    done->prev_ = head_;
    head_->next_ = std::move(done);
}

namespace {

// Room for sorting, kept between sorts so that sorting a list allocates nothing once it has
// grown to the size of the lists sorted. A sort inside a comparison (none of ours) takes its own.
struct SortRoom {
    std::vector<TLinkRef> links, ordered;
    std::vector<uint32_t> from, to;
    bool busy = false;
};

}  // namespace

void TList::Sort(int ascending, const CompareFn& compare) {
    if (count_ < 2) return;
    ++stamp_;
    thread_local SortRoom shared;
    SortRoom own;
    SortRoom& room = shared.busy ? own : shared;
    struct Release {
        SortRoom& room;
        ~Release() {
            // Let go of the links, keep the room.
            room.links.clear();
            room.ordered.clear();
            room.busy = false;
        }
    } release{room};
    room.busy = true;
    std::vector<TLinkRef>& links = room.links;
    for (TLinkRef* p = &head_->next_; *p; p = &(*p)->next_) links.push_back(*p);
    const size_t n = links.size();
    std::vector<uint32_t>& a = room.from;
    std::vector<uint32_t>& b = room.to;
    a.resize(n);
    b.resize(n);
    for (size_t i = 0; i < n; ++i) a[i] = uint32_t(i);

    // Of two heads, the later run's goes first only when compare(earlier, later), negated
    // for a descending sort, is above 0: ties keep their order for a comparison that answers
    // 0, and are swapped by one that never does.
    auto laterFirst = [&](uint32_t earlierIndex, uint32_t laterIndex) {
        const TLinkRef& earlier = links[earlierIndex];
        const TLinkRef& later = links[laterIndex];
        int c;
        if (compare) c = compare(earlier->value_, later->value_);
        else if (earlier->value_ && later->value_) c = earlier->value_->Compare(*later->value_);
        else c = 0;
        return ascending ? c > 0 : c < 0;
    };

    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) b[k++] = laterFirst(a[i], a[j]) ? a[j++] : a[i++];
            while (i < mid) b[k++] = a[i++];
            while (j < hi) b[k++] = a[j++];
        }
        a.swap(b);
    }
    std::vector<TLinkRef>& ordered = room.ordered;
    ordered.resize(n);
    for (size_t i = 0; i < n; ++i) ordered[i] = std::move(links[a[i]]);
    Relink(ordered.data(), n);
}
