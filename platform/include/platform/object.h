#pragma once
// Shared references for every object the games keep in lists: a null reference is nullptr,
// a class test is std::dynamic_pointer_cast.
#include <memory>

class TObject {
public:
    virtual ~TObject() = default;
    // Default ordering for lists sorted without a comparison function; 0 means "equal".
    virtual int Compare(const TObject& other) const;
};

using TObjectRef = std::shared_ptr<TObject>;
