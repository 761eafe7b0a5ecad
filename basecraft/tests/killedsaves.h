// Test support of the kill tests of saves that replace a list: a child
// process saves a list over and over, each save raising the generation of
// the next entry in turn, and is killed (SIGKILL) at a random moment, as a
// crash or a power cut would end it. After each kill the stored list must be
// one that some save left whole: some entries at g + 1 followed by the rest
// at g, and no fewer saves than after the kill before.
#pragma once

#include "basecraft/tests/registry_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace NTest {

// What the child saves with, made in the child: begin loads the stored
// generations (empty when it cannot), save stores the list after entry i
// was raised.
struct SListSaver {
    std::function<std::vector<int>()> begin;
    std::function<void(const std::vector<int>& generations, int i)> save;
};

// Whether the generations are a list that some save left whole.
inline bool IsASavedList(const std::vector<int>& g) {
    for (std::size_t i = 1; i < g.size(); ++i)
        if (g[i] > g[i - 1] || g[i] < g[0] - 1) return false;
    return !g.empty() && g.back() >= 0;
}

// The entry the next save raises: the first one behind the first.
inline std::size_t NextToRaise(const std::vector<int>& g) {
    std::size_t next = 1;
    while (next < g.size() && g[next] == g[0]) ++next;
    return next < g.size() ? next : 0;
}

// Kills a child saving with what makeSaver makes, rounds times, each at a
// random moment up to maxPauseMs after its saves begin; stored() gives the
// generations this process then finds (failing the test for an entry that
// is not whole). This process must hold no open keys.
inline void KillWhileSaving(int rounds, int maxPauseMs, const std::function<SListSaver()>& makeSaver,
                            const std::function<std::vector<int>()>& stored) {
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, maxPauseMs);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int saves = 0;
    for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CKilledChild child([&makeSaver](const std::function<void()>& ready) {
            const SListSaver saver = makeSaver();
            std::vector<int> g = saver.begin();
            if (g.empty()) return;
            ready();
            for (std::size_t next = NextToRaise(g);; next = (next + 1) % g.size()) {
                ++g[next];
                saver.save(g, static_cast<int>(next));
            }
        });
        ASSERT_TRUE(child.WaitReady()) << "the child could not begin saving";
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ASSERT_TRUE(child.Kill()) << "the child ended on its own";
        const std::vector<int> g = stored();
        std::string shown;
        int total = 0;
        for (int v : g) {
            shown += std::to_string(v) + " ";
            total += v;
        }
        EXPECT_TRUE(IsASavedList(g)) << shown;
        EXPECT_GE(total, saves) << "a committed save was lost: " << shown;
        saves = total;
    }
}

} // namespace NTest
