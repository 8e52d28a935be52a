// An MTS driver for tests: a fixed list of channels whose samples a test sets
// while the input's worker polls them, and a record of the calls that matter.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "auxinputs/MtsDriver.h"

struct FakeMtsChannel {
    std::u16string name;
    std::u16string unit;
    std::u16string device;
    int type = 0;
    int number = 0;
    double multiplier = 0.0;
    double minValue = 0.0, maxValue = 0.0, minSample = 0.0, maxSample = 0.0;
};

// What the driver shares with the test, which keeps it after the input owns the driver.
struct FakeMtsState {
    std::vector<FakeMtsChannel> channels;
    HRESULT openResult = 0;
    HRESULT startResult = 0;
    std::string openFailure;  // what OpenFailure says
    int sampleAgeMs = 0;      // what ChannelSampleAge says

    // OpenDevice in the worker blocks like a driver waiting for its device,
    // until Wake (or ten seconds, so that a broken test still ends).
    bool blockWorkerOpen = false;
    int openWaitsRunOut = 0;  // blocked opens that nothing woke

    std::mutex mutex;
    std::condition_variable woken;
    bool bWoken = false;
    std::vector<int> samples;
    std::vector<int> functions;  // per channel; 0 a reading
    HRESULT sampleResult = 0;
    int selectedDevice = -1;
    int opens = 0;
    int closes = 0;
    std::atomic<int> samplesRead{0};
    // Called on the worker, outside the lock, after each channel's sample is
    // taken, and after each OpenDevice; set before Connect.
    std::function<void(int channel)> onSample;
    std::function<void()> onOpen;

    void SetSample(int channel, int sample, int function = 0)
    {
        std::lock_guard<std::mutex> lock(mutex);
        samples.at(channel) = sample;
        functions.at(channel) = function;
    }
    void SetSampleResult(HRESULT result)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sampleResult = result;
    }
    void SetOpenResult(HRESULT result, std::string failure = {})
    {
        std::lock_guard<std::mutex> lock(mutex);
        openResult = result;
        openFailure = std::move(failure);
    }
    int Opens()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return opens;
    }
    int OpenWaitsRunOut()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return openWaitsRunOut;
    }
    int Closes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return closes;
    }
};

class FakeMtsDriver final : public IMtsDriver {
public:
    explicit FakeMtsDriver(std::shared_ptr<FakeMtsState> state) : m_state(std::move(state))
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->samples.resize(m_state->channels.size());
        m_state->functions.resize(m_state->channels.size());
    }

    HRESULT SelectDevice(int nDevice) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->selectedDevice = nDevice;
        return 0;
    }
    HRESULT OpenDevice() override
    {
        HRESULT result = 0;
        {
            std::unique_lock<std::mutex> lock(m_state->mutex);
            ++m_state->opens;
            if (m_state->blockWorkerOpen && m_state->opens > 1) {
                if (!m_state->woken.wait_for(lock, std::chrono::seconds(10), [this] { return m_state->bWoken; })) {
                    ++m_state->openWaitsRunOut;
                    return MTS_E_FAIL;
                }
                return MTS_E_ABORT;
            }
            result = m_state->openResult;
        }
        if (m_state->onOpen)
            m_state->onOpen();
        return result;
    }
    HRESULT CloseDevice() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->closes;
        return 0;
    }
    HRESULT ChannelCount(int* pnCount) override
    {
        *pnCount = static_cast<int>(m_state->channels.size());
        return 0;
    }
    HRESULT SelectChannel(int nChannel) override
    {
        m_selected = nChannel;
        return 0;
    }
    HRESULT ChannelName(std::u16string* p) override { return Get(p, &FakeMtsChannel::name); }
    HRESULT ChannelUnit(std::u16string* p) override { return Get(p, &FakeMtsChannel::unit); }
    HRESULT ChannelDeviceName(std::u16string* p) override { return Get(p, &FakeMtsChannel::device); }
    HRESULT ChannelType(int* p) override { return Get(p, &FakeMtsChannel::type); }
    HRESULT ChannelNumber(int* p) override { return Get(p, &FakeMtsChannel::number); }
    HRESULT ChannelMultiplier(double* p) override { return Get(p, &FakeMtsChannel::multiplier); }
    HRESULT ChannelMinValue(double* p) override { return Get(p, &FakeMtsChannel::minValue); }
    HRESULT ChannelMaxValue(double* p) override { return Get(p, &FakeMtsChannel::maxValue); }
    HRESULT ChannelMinSample(double* p) override { return Get(p, &FakeMtsChannel::minSample); }
    HRESULT ChannelMaxSample(double* p) override { return Get(p, &FakeMtsChannel::maxSample); }
    HRESULT ChannelSample(int* p) override
    {
        HRESULT result = 0;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            ++m_state->samplesRead;
            result = m_state->sampleResult;
            if (result == 0)
                *p = m_state->samples.at(m_selected);
        }
        if (m_state->onSample)
            m_state->onSample(m_selected);
        return result;
    }
    HRESULT StartData() override { return m_state->startResult; }
    HRESULT ChannelSampleAge(int* p) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        *p = m_state->sampleAgeMs;
        return 0;
    }
    std::string OpenFailure() const override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->openFailure;
    }
    HRESULT ChannelFunction(int* p) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        *p = m_state->functions.at(m_selected);
        return 0;
    }
    void Wake() override
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->bWoken = true;
        }
        m_state->woken.notify_all();
    }
    void ResetWake() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->bWoken = false;
    }

private:
    template <typename T>
    HRESULT Get(T* p, T FakeMtsChannel::*field)
    {
        *p = m_state->channels.at(m_selected).*field;
        return 0;
    }

    std::shared_ptr<FakeMtsState> m_state;
    int m_selected = 0;
};

// Installs a factory that hands out fake drivers for the test's scope; with
// no state, one that gives none, as when no driver is installed.
class ScopedFakeMtsDriver {
public:
    explicit ScopedFakeMtsDriver(std::shared_ptr<FakeMtsState> state)
        : m_previous(SetMtsDriverFactory([state]() -> std::unique_ptr<IMtsDriver> {
              if (!state)
                  return nullptr;
              return std::make_unique<FakeMtsDriver>(state);
          }))
    {
    }
    ~ScopedFakeMtsDriver() { SetMtsDriverFactory(std::move(m_previous)); }

private:
    MtsDriverFactory m_previous;
};
