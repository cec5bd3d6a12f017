#include "platform/list.h"

void TLink::Remove() {}
TLinkRef TLink::NextLink() const { return nullptr; }
TLinkRef TLink::PrevLink() const { return nullptr; }
bool TListEnum::HasNext() { return false; }
TObjectRef TListEnum::NextObject() { return nullptr; }
TLinkRef TListEnum::Peek() { return nullptr; }
TList::TList() : head_(std::make_shared<TLink>()), tail_(head_.get()) {}
TList::~TList() {}
TLinkRef TList::AddFirst(TObjectRef) { return nullptr; }
TLinkRef TList::AddLast(TObjectRef) { return nullptr; }
int TList::Remove(const TObjectRef&) { return 0; }
void TList::Clear() {}
int TList::Count() const { return count_; }
int TList::IsEmpty() const { return count_ == 0; }
TObjectRef TList::First() const { return nullptr; }
TObjectRef TList::Last() const { return nullptr; }
TObjectRef TList::RemoveFirst() { return nullptr; }
TObjectRef TList::RemoveLast() { return nullptr; }
TObjectRef TList::ValueAtIndex(int) const { return nullptr; }
TLinkRef TList::FirstLink() const { return nullptr; }
TLinkRef TList::LastLink() const { return nullptr; }
int TList::Contains(const TObjectRef&) const { return 0; }
TListRef TList::Copy() const { return std::make_shared<TList>(); }
void TList::Reverse() {}
void TList::Sort(int, const CompareFn&) {}
void TList::Unlink(TLink&) {}
