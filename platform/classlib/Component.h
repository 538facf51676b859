#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classlib/Object.h"

// A component with an owner. The owner destroys the components it owns when
// it is destroyed itself, the last created first; a component destroyed on
// its own leaves its owner's list. A component made with an owner belongs
// to that owner (it is made with new and never held elsewhere as owned);
// one made without an owner belongs to whoever made it.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
    // The owned components in the order they were made.
    TComponent* Components(int32_t index) const { return components_.at(index); }

    // Destroys the owned components, the last created first.
    void DestroyComponents();
    // Moves an owned component into or out of this owner's list.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    std::string Name;

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};
