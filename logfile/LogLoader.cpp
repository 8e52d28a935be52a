#include "logfile/LogLoader.h"

#include <new>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The reading yields the processor to the logger's threads (a thread's
// niceness is its own on Linux and passes to the threads it starts).
constexpr int READER_NICENESS = 5;

}  // namespace

CLogLoader::CLogLoader(std::string path) : m_worker(&CLogLoader::Work, this, std::move(path))
{
}

CLogLoader::~CLogLoader()
{
    m_control.Cancel();
    m_worker.join();
}

void CLogLoader::Work(std::string path)
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), READER_NICENESS);
    try {
        LogReadResult read = ReadLogFile(path, &m_control);
        if (auto* pError = std::get_if<LogReadError>(&read))
            m_result = std::move(*pError);
        else if (m_control.Cancelled())
            m_result = LogReadError{0, LOG_READ_CANCELLED};
        else
            m_result = std::make_unique<CLogSampleSource>(std::get<LogData>(std::move(read)));
    } catch (const std::bad_alloc&) {
        m_result = LogReadError{0, "not enough memory to read the log"};
    }
    m_finished.store(true, std::memory_order_release);
}

LogLoadResult CLogLoader::Take()
{
    return std::move(m_result);
}
