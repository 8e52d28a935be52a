/*
 * Implements posted notifications with one process-wide record: a deque of messages, a map from
 * handle ids to receivers, and the next id, all under one mutex, plus a condition variable and an
 * eventfd. Posting checks the handle and appends under the lock, then wakes both the condition
 * variable and the descriptor. DispatchMessages drains the descriptor and delivers up to the count
 * queued on entry, signalling again if more remain. Unregistering only removes the map entry, so
 * its queued messages are dropped as they are popped.
 */
#include "platform/Window.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

struct QueuedMessage {
    HWND hWnd;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// One process-wide queue keeps the global posting order; std::mutex keeps it
// visible to ThreadSanitizer.
struct MessageQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<QueuedMessage> queue;
    std::unordered_map<std::uint32_t, IMessageReceiver*> receivers;
    std::uint32_t nextId = 1;
    // When eventfd fails this is -1, and SignalWake and DrainWake then do nothing.
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

MessageQueue& Queue()
{
    static MessageQueue q;
    return q;
}

void SignalWake(int fd)
{
    if (fd >= 0) {
        // Adds 1 to the eventfd counter, making the descriptor readable until it is read.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    }
}

void DrainWake(int fd)
{
    if (fd >= 0) {
        // A read returns the counter and resets it to zero; with the descriptor non-blocking, an
        // empty counter makes the read fail.
        std::uint64_t value;
        [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
    }
}

}  // namespace

HWND RegisterWindow(IMessageReceiver* receiver)
{
    MessageQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    // Ids only count up from 1, so 0 stays "no window" and a handle is never reused.
    HWND h{q.nextId++};
    q.receivers[h.id] = receiver;
    return h;
}

void UnregisterWindow(HWND hWnd)
{
    if (!hWnd)
        return;
    MessageQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.receivers.erase(hWnd.id);
}

bool IsWindow(HWND hWnd)
{
    MessageQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return hWnd && q.receivers.count(hWnd.id) != 0;
}

bool PostMessage(HWND hWnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    const PostedMessage posted{message, wParam, lParam};
    return PostMessages(hWnd, &posted, 1);
}

bool PostMessages(HWND hWnd, const PostedMessage* messages, int count)
{
    MessageQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        // The check and the appends share one lock, so no other post lands between messages of a
        // batch.
        if (!hWnd || q.receivers.count(hWnd.id) == 0)
            return false;
        for (int i = 0; i < count; ++i)
            q.queue.push_back({hWnd, messages[i].message, messages[i].wParam, messages[i].lParam});
    }
    q.posted.notify_all();
    SignalWake(q.wakeFd);
    return true;
}

int DispatchMessages()
{
    MessageQueue& q = Queue();
    // The descriptor is drained before the budget is read. A post after this signals again, so it
    // is not left unseen.
    DrainWake(q.wakeFd);
    std::size_t budget;
    {
        std::lock_guard lock(q.mutex);
        budget = q.queue.size();
    }
    // Only what was queued on entry, so that a busy stream of posts cannot
    // starve the event loop; what remains re-arms the wake descriptor.
    int delivered = 0;
    for (; budget > 0; --budget) {
        QueuedMessage m;
        IMessageReceiver* receiver = nullptr;
        {
            std::lock_guard lock(q.mutex);
            if (q.queue.empty())
                break;
            m = q.queue.front();
            q.queue.pop_front();
            // The receiver is looked up at delivery, so a window unregistered after the post gets
            // nothing.
            auto it = q.receivers.find(m.hWnd.id);
            if (it == q.receivers.end())
                continue;  // the window is gone: drop
            receiver = it->second;
        }
        // Delivered outside the lock: the receiver may post or unregister.
        receiver->OnMessage(m.message, m.wParam, m.lParam);
        ++delivered;
    }
    {
        std::lock_guard lock(q.mutex);
        if (!q.queue.empty())
            SignalWake(q.wakeFd);
    }
    return delivered;
}

bool WaitForMessages(int timeoutMs)
{
    MessageQueue& q = Queue();
    std::unique_lock lock(q.mutex);
    // Returns the predicate's value at the end, so it is true only when the queue is not empty.
    return q.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q.queue.empty(); });
}

int MessageWakeDescriptor()
{
    return Queue().wakeFd;
}
