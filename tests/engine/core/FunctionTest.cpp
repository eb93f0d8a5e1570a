#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Function.hpp"

namespace qvr {
namespace {

// Counts the live copies of a target, so a leak or a double destruction shows as a wrong count.
struct Counted {
    static inline int alive = 0;
    int* calls;
    explicit Counted(int* c) : calls(c) { ++alive; }
    Counted(const Counted& o) : calls(o.calls) { ++alive; }
    Counted(Counted&& o) noexcept : calls(o.calls) { ++alive; }
    ~Counted() { --alive; }
    int operator()(int x) const {
        ++*calls;
        return x * 2;
    }
};

// Too big to live inside a Function: it goes to the heap.
struct Big : Counted {
    using Counted::Counted;
    std::array<char, 64> pad{};
};

template <class T>
class FunctionStorage : public ::testing::Test {};
using Targets = ::testing::Types<Counted, Big>;
TYPED_TEST_SUITE(FunctionStorage, Targets);

TYPED_TEST(FunctionStorage, CopiesMovesAndDestroysItsTargetOnce) {
    int calls = 0;
    {
        Function<int(int)> f = TypeParam(&calls);
        EXPECT_EQ(Counted::alive, 1);
        Function<int(int)> copy = f;
        EXPECT_EQ(Counted::alive, 2);
        Function<int(int)> moved = std::move(f);
        EXPECT_FALSE(f);  // NOLINT(bugprone-use-after-move): a moved-from Function is empty
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(moved(3), 6);
        EXPECT_EQ(copy(4), 8);
        EXPECT_EQ(calls, 2);

        copy = moved;  // replaces one target by a copy of the other
        EXPECT_EQ(Counted::alive, 2);
        moved = nullptr;
        EXPECT_EQ(Counted::alive, 1);
        copy = std::move(copy);  // NOLINT: self-move keeps the target
        EXPECT_TRUE(copy);
        EXPECT_EQ(copy(1), 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Function, EmptyStatesAndMoveOnlyArguments) {
    Function<void()> none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    void (*noPointer)() = nullptr;
    Function<void()> fromNull = noPointer;
    EXPECT_FALSE(fromNull);
    Function<void()> emptyInner = Function<void()>();
    EXPECT_FALSE(emptyInner);

    // Arguments pass through without copies; a move-only one arrives intact.
    Function<int(std::unique_ptr<int>)> take = [](std::unique_ptr<int> p) { return *p; };
    EXPECT_EQ(take(std::make_unique<int>(7)), 7);
    std::string seen;
    Function<void(const std::string&, std::string&)> refs = [](const std::string& in, std::string& out) {
        out = in + "!";
    };
    refs("hi", seen);
    EXPECT_EQ(seen, "hi!");

    // A captured shared_ptr keeps its object alive exactly as long as some copy of the Function.
    auto owned = std::make_shared<int>(5);
    std::weak_ptr<int> watch = owned;
    Function<int()> keep = [owned = std::move(owned)] { return *owned; };
    Function<int()> other = keep;
    keep = nullptr;
    EXPECT_EQ(other(), 5);
    other = [] { return 0; };
    EXPECT_TRUE(watch.expired());
}

TEST(FunctionRef, CallsTheCallableItRefersTo) {
    int total = 0;
    auto add = [&total](int x) { total += x; };
    auto run = [](FunctionRef<void(int)> f) {
        f(2);
        f(3);
    };
    run(add);
    run([&total](int x) { total += 10 * x; });
    EXPECT_EQ(total, 55);
    Counted counted(&total);
    EXPECT_EQ(FunctionRef<int(int)>(counted)(21), 42);
}

}  // namespace
}  // namespace qvr
