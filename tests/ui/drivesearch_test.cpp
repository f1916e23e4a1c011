// The drive search schedule: one search at a time, only while idle, the next an
// interval after the previous one ended; and waiting for a search under way.
#include "uitest.h"

#include "gatedsearch.h"

using uitest::GatedSearch;
using uitest::waitUntil;

namespace {

constexpr int kInterval = 100;
// A timer may fire up to 5 % early.
constexpr int kShortestGap = kInterval - kInterval / 10;

TEST(DriveSearch, OneAtATimeOnlyWhileIdleTheNextAnIntervalAfterThePreviousEnded)
{
    GatedSearch gated;
    DriveSearch &search = gated.search;
    DriveSearchResult result;
    result.count = 1;  // what found reports: the first count entries
    result.serials = {4711, 4712};
    result.headers = {HeaderBlock(), HeaderBlock()};
    gated.setResult(result);
    QList<QList<int>> found;
    QList<qint64> ended;
    bool runningAtEnd = true;
    QObject::connect(&search, &DriveSearch::found, [&](const QList<int> &serials, const QList<HeaderBlock> &headers) {
        EXPECT_EQ(headers.size(), serials.size());
        found << serials;
    });
    QObject::connect(&search, &DriveSearch::searchEnded, [&] {
        EXPECT_EQ(found.size(), ended.size() + 1);  // found came first
        runningAtEnd = search.searchRunning();
        ended << gated.clock().elapsed();
    });

    EXPECT_EQ(search.interval(), DriveSearch::DefaultInterval);
    search.setInterval(kInterval);
    EXPECT_FALSE(search.scheduled());
    EXPECT_TRUE(search.idle());
    search.start();
    EXPECT_TRUE(search.scheduled());
    ASSERT_TRUE(waitUntil([&] { return gated.started() == 1; }));
    EXPECT_TRUE(search.searchRunning());
    EXPECT_FALSE(search.scheduled());

    // Held at the gate: no other search starts meanwhile.
    EXPECT_FALSE(waitUntil([&] { return gated.started() > 1; }, 3 * kInterval));
    gated.pass();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    EXPECT_EQ(found, QList<QList<int>>{{4711}});
    EXPECT_FALSE(runningAtEnd);
    EXPECT_TRUE(search.scheduled());
    ASSERT_TRUE(waitUntil([&] { return gated.started() == 2; }));
    EXPECT_GE(gated.startTime(1) - ended[0], kShortestGap);

    // Not idle: a due search waits, however long.
    gated.pass();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
    {
        const DriveSearch::Pause pause(search);
        {
            const DriveSearch::Pause nested(search);
        }
        EXPECT_FALSE(search.idle());
        EXPECT_FALSE(waitUntil([&] { return gated.started() > 2; }, 4 * kInterval));
        EXPECT_TRUE(search.scheduled());
    }
    EXPECT_TRUE(search.idle());
    ASSERT_TRUE(waitUntil([&] { return gated.started() == 3; }));
    EXPECT_GE(gated.startTime(2) - ended[1], kShortestGap);

    // Stopped while one runs: that one ends, no other starts.
    search.stop();
    gated.pass();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 3; }));
    EXPECT_FALSE(search.scheduled());
    EXPECT_FALSE(waitUntil([&] { return gated.started() > 3; }, 3 * kInterval));
    EXPECT_FALSE(gated.overlapped());
}

TEST(DriveSearch, WhatWaitsForNoSearchProceedsFromTheEventLoopOnceNoneRuns)
{
    GatedSearch gated;
    DriveSearch &search = gated.search;
    QObject context;

    // No search, or none under way: at the event loop's next turn.
    for (DriveSearch *none : {static_cast<DriveSearch *>(nullptr), &search}) {
        int calls = 0;
        whenNoDriveSearchRuns(none, &context, [&] { ++calls; });
        EXPECT_EQ(calls, 0);
        uitest::processEvents();
        EXPECT_EQ(calls, 1);
    }

    // A search under way: once it has ended.
    ASSERT_TRUE(gated.startAndHold());
    const DriveSearch::Pause pause(search);  // no search after it
    int calls = 0;
    bool runningWhenCalled = true;
    whenNoDriveSearchRuns(&search, &context, [&] {
        ++calls;
        runningWhenCalled = search.searchRunning();
    });
    uitest::processEvents();
    EXPECT_EQ(calls, 0);
    gated.pass();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(runningWhenCalled);
    uitest::processEvents();
    EXPECT_EQ(calls, 1);

    // Nothing for a context that is gone.
    auto *gone = new QObject;
    whenNoDriveSearchRuns(nullptr, gone, [&] { ++calls; });
    delete gone;
    uitest::processEvents();
    EXPECT_EQ(calls, 1);
}

} // namespace
