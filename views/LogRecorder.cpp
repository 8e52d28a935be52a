#include "views/LogRecorder.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/LocalTime.h"
#include "platform/RecentFolders.h"
#include "platform/TickCount.h"
#include "views/UiText.h"

namespace {

// A new log is proposed under the date and time it is started, so that one
// recording never lands in the file of another by accident.
constexpr const char* NEW_LOG_NAME_FORMAT = "'log-'yyyy-MM-dd-HHmmss'.csv'";

// The system's reason for an errno, in the user's language.
QString ErrorText(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

// A text whose other arguments come first and its count of rows last; the
// one-row texts say "1 row" themselves.
QString WithRows(const char* pszMany, const char* pszOne, int nRows, const QString& strPath,
                 const QString& strReason = QString())
{
    QString text = QString::fromLatin1(nRows == 1 ? pszOne : pszMany);
    text = strReason.isNull() ? text.arg(strPath) : text.arg(strPath, strReason);
    return nRows == 1 ? text : text.arg(nRows);
}

}  // namespace

LogTimeOfDay CurrentLogTimeOfDay()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

CLogRecorder::CLogRecorder(PathPrompt prompt, TimeSource readTime)
    : m_prompt(std::move(prompt)), m_readTime(std::move(readTime))
{
    m_finishTimer.setSingleShot(true);
    connect(&m_finishTimer, &QTimer::timeout, this, &CLogRecorder::CloseNow);
}

CLogRecorder::~CLogRecorder()
{
    CloseNow();
}

bool CLogRecorder::NewLogFile()
{
    // Recording stops here even when the user then cancels.
    CloseNow();
    if (!PromptNewFile())
        return false;
    m_bPathFromNew = true;
    return true;
}

bool CLogRecorder::PromptNewFile()
{
    // In the folder of the last log, also of an earlier run; the home folder
    // the first time; never the working directory the program started in.
    const QString strFolder =
        m_strLogPath.isEmpty() ? RecentFolder(FileKind::Log) : QFileInfo(m_strLogPath).absolutePath();
    QString strPath =
        QDir(strFolder).filePath(QDateTime::currentDateTime().toString(QString::fromLatin1(NEW_LOG_NAME_FORMAT)));
    if (!m_prompt(strPath) || strPath.isEmpty())
        return false;
    const QFileInfo info(strPath);
    m_strLogTitle = info.fileName();
    m_strLogPath = info.absoluteFilePath();
    RememberFolderOf(FileKind::Log, m_strLogPath);
    return true;
}

void CLogRecorder::StartRecording()
{
    if (IsRecording())
        return;
    if (!m_bPathFromNew && !PromptNewFile())
        return;
    OpenFile();
}

void CLogRecorder::AppendToLastLog()
{
    if (IsRecording())
        return;
    if (m_strLogPath.isEmpty() && !PromptNewFile())
        return;
    OpenFile();
}

void CLogRecorder::OpenFile()
{
    // The last recording's row is finished or dropped before another begins.
    CloseNow();
    m_bPathFromNew = false;
    // Appending keeps what the file holds; other programs may read it meanwhile.
    const int fd = ::open(QFile::encodeName(m_strLogPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int nError = errno;
        emit LogFileFailed(QString::fromLatin1(UiText::LOG_OPEN_FAILED)
                               .arg(QDir::toNativeSeparators(m_strLogPath), ErrorText(nError)));
        return;
    }
    // Without its identity the file is still checked for having been deleted.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        info = {};
    m_file = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_nBaseLength = info.st_size;
    m_dwLastFileCheck = GetTickCount();
    m_pWriter = std::make_unique<CLogWriter>([this](std::string_view piece) { return Write(piece); });
    m_bHeaderWritten = false;
    emit RecordingChanged(true);
}

void CLogRecorder::StopRecording(std::uint32_t dwCycleMs)
{
    if (!IsRecording())
        return;
    if (!m_pWriter->IsRowOpen() || m_pWriter->IsRowWhole()) {
        CloseFile();
        emit RecordingChanged(false);
        return;
    }
    // The row in progress takes the values still on their way, for at most
    // one cycle; what is not whole by then goes.
    m_bFinishing = true;
    emit RecordingChanged(false);
    m_finishTimer.start(static_cast<int>(std::min(dwCycleMs, ROW_FINISH_LIMIT_MS)));
}

void CLogRecorder::CloseNow()
{
    if (!IsFileOpen())
        return;
    const bool bWasRecording = IsRecording();
    // Only a row in progress is cut: what follows the last whole row may
    // otherwise be another program's.
    if (m_pWriter && m_pWriter->BytesWritten() != m_pWriter->WholeBytes())
        CutToWholeRows();
    CloseFile();
    if (bWasRecording)
        emit RecordingChanged(false);
}

void CLogRecorder::CloseFile()
{
    m_finishTimer.stop();
    m_bFinishing = false;
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
        emit FileClosed();
    }
}

bool CLogRecorder::CutToWholeRows()
{
    const long long nWhole = m_nBaseLength + (m_pWriter ? m_pWriter->WholeBytes() : 0);
    return ::ftruncate(m_file, static_cast<off_t>(nWhole)) == 0;
}

void CLogRecorder::SetColumns(std::vector<LogColumn> columns)
{
    m_columns = std::move(columns);
    m_bHeaderWritten = false;
}

bool CLogRecorder::WriteHeaderIfDue()
{
    if (m_bHeaderWritten)
        return true;
    // A header block ends the row being finished: it cannot become whole.
    if (m_bFinishing) {
        CloseNow();
        return false;
    }
    if (!m_pWriter->WriteHeader(m_columns))
        return false;
    m_bHeaderWritten = true;
    return true;
}

void CLogRecorder::RecordValue(bool bStartsRow, const std::vector<std::string>& leadingFields,
                               const std::string& text)
{
    if (!IsFileOpen() || !WriteHeaderIfDue())
        return;
    if (bStartsRow) {
        // A new cycle: the row being finished will not get its last values.
        if (m_bFinishing) {
            CloseNow();
            return;
        }
        m_pWriter->BeginRow(m_readTime());
        for (const std::string& field : leadingFields)
            m_pWriter->AddField(field);
    }
    // Every row begins with the cycle's first parameter; values that come
    // before it after a header block are shown but not written.
    if (!m_pWriter->IsRowOpen())
        return;
    m_pWriter->AddField(text);
    if (m_pWriter->Flush())
        AfterWrite();
}

void CLogRecorder::RecordRow(const std::vector<std::string>& fields)
{
    if (!IsRecording() || !WriteHeaderIfDue())
        return;
    m_pWriter->BeginRow(m_readTime());
    for (const std::string& field : fields)
        m_pWriter->AddField(field);
    m_pWriter->EndRow();
    if (m_pWriter->Flush())
        AfterWrite();
}

void CLogRecorder::AfterWrite()
{
    if (m_bFinishing && m_pWriter->IsRowWhole()) {
        CloseFile();
        return;
    }
    const std::uint32_t dwNow = GetTickCount();
    if (dwNow - m_dwLastFileCheck < FILE_CHECK_INTERVAL_MS)
        return;
    m_dwLastFileCheck = dwNow;
    if (!IsFileStillThere())
        OnFileGone();
}

bool CLogRecorder::IsFileStillThere() const
{
    struct stat opened {};
    struct stat named {};
    if (::fstat(m_file, &opened) != 0 || opened.st_nlink == 0)
        return false;
    // Moved away, or another file put in its place.
    if (::stat(QFile::encodeName(m_strLogPath).constData(), &named) != 0)
        return false;
    return m_inode == 0 || (named.st_dev == m_device && named.st_ino == m_inode);
}

void CLogRecorder::OnFileGone()
{
    const int nRows = GetRowCount();
    // Wherever the file went, it keeps whole rows only.
    CloseNow();
    emit LogFileFailed(WithRows(UiText::LOG_FILE_GONE, UiText::LOG_FILE_GONE_ONE_ROW, nRows,
                                QDir::toNativeSeparators(m_strLogPath)));
}

ssize_t CLogRecorder::WriteToFile(int fd, const char* pData, std::size_t nSize)
{
    return ::write(fd, pData, nSize);
}

bool CLogRecorder::Write(std::string_view piece)
{
    std::size_t nDone = 0;
    while (nDone < piece.size()) {
        const ssize_t n = WriteToFile(m_file, piece.data() + nDone, piece.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // write() returns 0 only for a zero-length request; treat it as full.
            FailRecording(n < 0 ? errno : ENOSPC);
            return false;
        }
        nDone += static_cast<std::size_t>(n);
    }
    return true;
}

void CLogRecorder::FailRecording(int nError)
{
    // A full disk must not leave a row start such as "\r\n11" behind, nor
    // let recording resume by itself when space comes back: the file keeps
    // its whole rows and recording stops until the user starts it again.
    // The piece that failed is not among the bytes written, so the cut
    // takes what of it reached the file.
    const bool bCut = CutToWholeRows();
    const int nCutError = errno;
    const int nRows = GetRowCount();
    const bool bWasRecording = IsRecording();
    CloseFile();
    QString strMessage = WithRows(UiText::LOG_WRITE_FAILED, UiText::LOG_WRITE_FAILED_ONE_ROW, nRows,
                                  QDir::toNativeSeparators(m_strLogPath), ErrorText(nError));
    if (!bCut)
        strMessage += QString::fromLatin1(UiText::LOG_CUT_FAILED).arg(ErrorText(nCutError));
    if (bWasRecording)
        emit RecordingChanged(false);
    emit LogFileFailed(strMessage);
}
