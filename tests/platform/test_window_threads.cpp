/*
 * Tests the message queue under concurrent posting. Posts from several threads must arrive in each
 * thread's own order while this thread waits and dispatches. Posts that race against windows being
 * opened and closed must never reach a closed window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "RecordingReceiver.h"

namespace {

TEST(WindowThreads, PostsFromSeveralThreadsKeepEachThreadsOrder)
{
    constexpr int THREADS = 4;
    constexpr int POSTS_PER_THREAD = 2000;
    // Drains what other tests left, so the count below holds only this test's posts.
    DispatchMessages();
    CRecordingReceiver receiver;
    CWindowRegistration registration(&receiver);
    const HWND hWnd = registration.Handle();

    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([hWnd, t] {
            for (int i = 0; i < POSTS_PER_THREAD; ++i)
                PostMessage(hWnd, 0x8004, static_cast<WPARAM>(t), i);
        });
    }
    // Deliver on this thread while the others post, as the GUI thread does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // m_received changes only on this thread, inside DispatchMessages; the deadline keeps a lost
    // message from hanging the test.
    while (receiver.m_received.size() < THREADS * POSTS_PER_THREAD && std::chrono::steady_clock::now() < deadline) {
        WaitForMessages(100);
        DispatchMessages();
    }
    for (std::thread& poster : posters)
        poster.join();

    ASSERT_EQ(receiver.m_received.size(), static_cast<std::size_t>(THREADS * POSTS_PER_THREAD));
    std::map<WPARAM, LPARAM> next;
    for (const ReceivedMessage& m : receiver.m_received) {
        // For each thread, lParam must run 0, 1, 2 and so on with no gap or swap; next starts each
        // thread at 0 through the map's default value.
        EXPECT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
        next[m.wParam] = m.lParam + 1;
    }
}

TEST(WindowThreads, PostingToAWindowClosedMeanwhileIsSafe)
{
    DispatchMessages();
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> target{0};
    std::thread poster([&] {
        while (!stop.load())
            PostMessage(HWND{target.load()}, 1, 0, 0);
    });
    HWND last;
    for (int i = 0; i < 200; ++i) {
        CRecordingReceiver receiver;
        CWindowRegistration registration(&receiver);
        last = registration.Handle();
        // The poster may still post to a handle just unregistered; that post must be refused or
        // dropped.
        target = last.id;
        DispatchMessages();
    }
    stop = true;
    poster.join();
    // Every window is closed: what is still queued was for them and goes
    // nowhere, and a late post is refused.
    CRecordingReceiver bystander;
    CWindowRegistration open(&bystander);
    EXPECT_FALSE(IsWindow(last));
    EXPECT_FALSE(PostMessage(last, 1, 0, 0));
    // Anything still queued for the 200 closed windows is dropped, and none of it reaches the new
    // bystander.
    EXPECT_EQ(DispatchMessages(), 0);
    EXPECT_TRUE(bystander.m_received.empty());
}

}  // namespace
