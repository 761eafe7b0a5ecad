// What the scripted list plug-in of the list controller's tests does, set
// by the test through the plug-in's export "LvListScript" (plain data and
// function pointers only: the test and the plug-in share no type
// information). The plug-in's one list is a study list; its entries are
// study-list entries with a patient and one study each.
#pragma once

#include <atomic>

struct CListScript {
    // QueryList fails this many times before it answers the list.
    std::atomic<int> selectFailures{0};
    std::atomic<int> selectCalls{0};
    // While set, QueryList waits for lists other than the plug-in's own
    // (UID "1.2.999.78.1") until it is cleared; every other UID gets a list
    // of its own with that UID.
    std::atomic<bool> selectGate{false};
    std::atomic<bool> selectInside{false};
    // The list's type (ERisListType).
    std::atomic<int> listType{1};
    // DoQuery fails this many times, then fills `queryItems` studies
    // "1.2.3.<n>" for n = 1 .. queryItems.
    std::atomic<int> queryFailures{0};
    std::atomic<int> queryItems{3};
    std::atomic<int> queryCalls{0};
    // While set, DoQuery waits (holding the list's mutex) until it is cleared.
    std::atomic<bool> queryGate{false};
    std::atomic<bool> queryInside{false};
    // What IsTransactionImplemented(10) answers, and Transaction(10) calls.
    std::atomic<int> transactionAnswer{0x0004001B};
    std::atomic<int> transactionCalls{0};
    // Starts `threads` threads that each raise `perThread` list-change
    // events with "ADD" update sets for studies "9.<thread>.<n>"; Join waits.
    void (*startUpdateThreads)(int threads, int perThread) = nullptr;
    void (*joinUpdateThreads)() = nullptr;
    // Raises one list-change event with the given action and study UID
    // (null action: no update action) on the calling thread.
    void (*raise)(const char* action, const char* study) = nullptr;
    // Like startUpdateThreads, but each thread raises `perThread` events of
    // all kinds: for n = 1, 2 ...: "ADD" 9.<thread>.<n>; when n is a multiple
    // of 3 also "CHANGE" of 9.<thread>.<n-1>; when n is a multiple of 4 also
    // "REMOVE" of 9.<thread>.<n-2>; until `perThread` events are raised.
    void (*startMixedThreads)(int threads, int perThread) = nullptr;
};
