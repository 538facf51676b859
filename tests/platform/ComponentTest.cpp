/*
 * Checks who destroys a component and in what order, using a component that logs its name when it
 * goes. Owners delete what they own, so the tests create components with a bare new and never
 * delete them, except where leaving early is the point. Each log is declared before the owners,
 * because the destructors still write to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/Component.h"

namespace {

// Writes its name into the log when it goes; may take a sibling with it.
class LoggedComponent : public TComponent {
public:
    LoggedComponent(TComponent* owner, std::string name, std::vector<std::string>& log) : TComponent(owner), log_(log) {
        Name = std::move(name);
    }
    ~LoggedComponent() override {
        // Runs before the base class destructor, which deletes the owned components, so a
        // component's name comes before the names of those inside it.
        log_.push_back(Name);
        delete alsoDestroy;
    }
    // Deleted together with this component; null, the default, deletes nothing.
    TComponent* alsoDestroy = nullptr;

private:
    std::vector<std::string>& log_;
};

}  // namespace

TEST(ComponentTest, OwnerDestroysItsComponentsLastCreatedFirstAndTheirsBeforeThem) {
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        new LoggedComponent(&owner, "first", log);
        auto* second = new LoggedComponent(&owner, "second", log);
        new LoggedComponent(second, "inside second", log);
        new LoggedComponent(&owner, "third", log);
        EXPECT_EQ(owner.ComponentCount(), 3);
        EXPECT_EQ(owner.Components(1), second);
        EXPECT_EQ(second->Owner(), &owner);
    }
    // "inside second" follows "second" since its owner logs first and then destroys it.
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "inside second", "first"}));
}

TEST(ComponentTest, ComponentDestroyedOnItsOwnLeavesItsOwner) {
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        new LoggedComponent(&owner, "first", log);
        auto* second = new LoggedComponent(&owner, "second", log);
        // The component must take itself off the owner's list, or the owner would delete it again
        // at the end of the block.
        delete second;
        EXPECT_EQ(owner.ComponentCount(), 1);
        EXPECT_EQ(owner.Components(0)->Name, "first");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

TEST(ComponentTest, ComponentThatDestroysASiblingLeavesTheOwnerConsistent) {
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        auto* first = new LoggedComponent(&owner, "first", log);
        new LoggedComponent(&owner, "second", log);
        auto* third = new LoggedComponent(&owner, "third", log);
        // The owner starts with "third", which removes "first" while the owner is still working
        // through its list. It must then go on to "second" and not touch "first" again.
        third->alsoDestroy = first;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"third", "first", "second"}));
}

TEST(ComponentTest, InsertComponentMovesItBetweenOwners) {
    std::vector<std::string> log;
    auto first = std::make_unique<TComponent>(nullptr);
    {
        TComponent second(nullptr);
        auto* moved = new LoggedComponent(first.get(), "moved", log);
        // Takes the component off its old owner's list as well. It goes with the second owner,
        // while the first is still alive, and is logged once.
        second.InsertComponent(moved);
        EXPECT_EQ(first->ComponentCount(), 0);
        EXPECT_EQ(moved->Owner(), &second);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"moved"}));
}
