// Takes the protocol mutex with a bounded wait; owns it when that succeeded.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

class CBoundedLock {
public:
    CBoundedLock(std::recursive_timed_mutex& mutex, std::uint32_t waitMs) : m_mutex(mutex), m_bOwned(Take(mutex, waitMs)) {}
    ~CBoundedLock()
    {
        if (m_bOwned)
            m_mutex.unlock();
    }
    CBoundedLock(const CBoundedLock&) = delete;
    CBoundedLock& operator=(const CBoundedLock&) = delete;
    explicit operator bool() const { return m_bOwned; }

private:
    static bool Take(std::recursive_timed_mutex& mutex, std::uint32_t waitMs)
    {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer of this toolchain does not see the monotonic timed
        // lock (pthread_mutex_clocklock) and then reports every unlock; the
        // wall-clock form is one it knows.
        return mutex.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(waitMs));
#else
        return mutex.try_lock_for(std::chrono::milliseconds(waitMs));
#endif
    }

    std::recursive_timed_mutex& m_mutex;
    bool m_bOwned;
};
