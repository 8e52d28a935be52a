/*
 * Tests the posted-message queue that stands in for window messages. A CWindowRegistration ties a
 * receiver to a handle for its scope, and PostMessage queues messages for that handle.
 * DispatchMessages then delivers them in posting order and returns how many were delivered. A
 * handle that has been unregistered refuses new posts and loses its queued ones. WaitForMessages
 * and MessageWakeDescriptor let a caller sleep until something is posted.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>

#include "RecordingReceiver.h"

namespace {

class Window : public testing::Test {
protected:
    // A message left queued by an earlier test would make the first dispatch count below come out
    // wrong.
    void SetUp() override { DispatchMessages(); }  // nothing left from earlier tests
};

TEST_F(Window, MessagesArriveInPostingOrderAcrossWindows)
{
    CRecordingReceiver a;
    CRecordingReceiver b;
    CWindowRegistration ra(&a);
    CWindowRegistration rb(&b);
    EXPECT_TRUE(PostMessage(ra.Handle(), 0x8004, 1, 10));
    EXPECT_TRUE(PostMessage(rb.Handle(), 0x8003, 2, 20));
    EXPECT_TRUE(PostMessage(ra.Handle(), 0x8000, 3, -30));
    EXPECT_TRUE(a.m_received.empty());  // nothing is delivered before the dispatch

    // One dispatch serves every registered window: a gets its two messages in the order they were
    // posted, and b gets one, for a count of 3.
    EXPECT_EQ(DispatchMessages(), 3);
    EXPECT_EQ(a.m_received, (std::vector<ReceivedMessage>{{0x8004, 1, 10}, {0x8000, 3, -30}}));
    EXPECT_EQ(b.m_received, (std::vector<ReceivedMessage>{{0x8003, 2, 20}}));
    // The queue was drained, so nothing remains to deliver.
    EXPECT_EQ(DispatchMessages(), 0);
}

TEST_F(Window, DeadHandlesAreDropped)
{
    CRecordingReceiver kept;
    CWindowRegistration live(&kept);
    HWND gone;
    {
        CRecordingReceiver closed;
        CWindowRegistration registration(&closed);
        gone = registration.Handle();
        EXPECT_TRUE(IsWindow(gone));
        EXPECT_TRUE(PostMessage(gone, 1, 0, 0));  // queued while alive
        EXPECT_TRUE(PostMessage(live.Handle(), 2, 0, 0));
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, 3, 0, 0));
    EXPECT_FALSE(PostMessage(NULL_HWND, 4, 0, 0));
    EXPECT_FALSE(IsWindow(NULL_HWND));
    // Message 1 was accepted while its window lived, but once the registration ends it is dropped
    // and not counted; only message 2 reaches kept.
    EXPECT_EQ(DispatchMessages(), 1);  // the queued one for the gone window is not delivered
    EXPECT_EQ(kept.m_received, (std::vector<ReceivedMessage>{{2, 0, 0}}));
}

TEST_F(Window, HandlesAreNeverReused)
{
    CRecordingReceiver receiver;
    HWND first = RegisterWindow(&receiver);
    UnregisterWindow(first);
    // Registering the same receiver again gives a new handle, so a stale handle cannot reach the
    // new registration.
    HWND second = RegisterWindow(&receiver);
    EXPECT_NE(first, second);
    EXPECT_FALSE(PostMessage(first, 1, 0, 0));
    UnregisterWindow(second);
}

TEST_F(Window, DispatchCanBeReenteredFromAReceiver)
{
    // A receiver that runs a modal loop dispatches while it is being served.
    CRecordingReceiver receiver;
    CWindowRegistration registration(&receiver);
    int nested = 0;
    receiver.m_onMessage = [&](std::uint32_t message) {
        if (message == 1) {
            PostMessage(registration.Handle(), 3, 0, 0);
            // This inner dispatch delivers 2 and the newly posted 3, so nested is 2 and the order
            // stays 1, 2, 3.
            nested = DispatchMessages();
        }
    };
    PostMessage(registration.Handle(), 1, 0, 0);
    PostMessage(registration.Handle(), 2, 0, 0);
    DispatchMessages();
    DispatchMessages();
    std::vector<std::uint32_t> order;
    for (const ReceivedMessage& m : receiver.m_received)
        order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(nested, 2);
}

TEST_F(Window, ReceiverMayCloseItselfWhileServed)
{
    CRecordingReceiver receiver;
    HWND hWnd = RegisterWindow(&receiver);
    receiver.m_onMessage = [&](std::uint32_t) { UnregisterWindow(hWnd); };
    PostMessage(hWnd, 1, 0, 0);
    PostMessage(hWnd, 2, 0, 0);
    // The handler unregisters on message 1, so message 2 for the same handle is dropped and the
    // count is 1.
    EXPECT_EQ(DispatchMessages(), 1);
    EXPECT_EQ(receiver.m_received.size(), 1u);
}

TEST_F(Window, WaitForMessagesIsBoundedAndWakesOnAPost)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // With nothing queued, the wait runs its full 50 ms and reports false.
    EXPECT_FALSE(WaitForMessages(50));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));

    CRecordingReceiver receiver;
    CWindowRegistration registration(&receiver);
    PostMessage(registration.Handle(), 7, 0, 0);
    // A zero timeout only checks; a message is already queued, so it returns true at once.
    EXPECT_TRUE(WaitForMessages(0));
    DispatchMessages();
}

TEST_F(Window, WakeDescriptorIsReadableWhileMessagesWait)
{
    auto readable = [] {
        pollfd fd{MessageWakeDescriptor(), POLLIN, 0};
        return poll(&fd, 1, 0) == 1;
    };
    CRecordingReceiver receiver;
    CWindowRegistration registration(&receiver);
    // Not readable while empty, readable after a post, and not readable once the dispatch has
    // drained the queue.
    EXPECT_FALSE(readable());
    PostMessage(registration.Handle(), 7, 0, 0);
    EXPECT_TRUE(readable());
    DispatchMessages();
    EXPECT_FALSE(readable());
}

}  // namespace
