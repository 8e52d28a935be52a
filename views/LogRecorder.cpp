// The log file of the live data list: a header block before the first row of
// every recording and after every change of the check marks, then one row per
// polling cycle. Each piece goes straight to the descriptor, unbuffered, so
// the file can be read while it grows and nothing written is lost if the
// program dies.
#include "views/LogView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "views/ValueText.h"
#include "views/UiText.h"

namespace {

// The logged channels of the auxiliary input, then the logged parameters of
// the group: the columns of the file, in order.
std::vector<const ParameterDef*> LoggedColumns(CAuxProtocol* pAux, const ParameterGroup* pGroup)
{
    std::vector<const ParameterDef*> columns;
    for (int i = 0; pAux && i < pAux->GetChannelCount(); ++i) {
        if (pAux->GetChannel(i).logged)
            columns.push_back(&pAux->GetChannel(i));
    }
    if (pGroup) {
        for (const ParameterDef* pParam : pGroup->parameters) {
            if (pParam->logged)
                columns.push_back(pParam);
        }
    }
    return columns;
}

// The system's reason for an errno, in the user's language.
QString ErrorText(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

}  // namespace

bool CLogView::NewLogFile()
{
    // Recording stops here even when the user then cancels.
    StopRecording();
    QString strPath = m_strLogPath;
    if (!PromptLogPath(strPath) || strPath.isEmpty())
        return false;
    const QFileInfo info(strPath);
    m_strLogTitle = info.fileName();
    m_strLogPath = info.absoluteFilePath();
    m_nRowsRecorded = 0;
    return true;
}

bool CLogView::PromptLogPath(QString& strPath)
{
    // The folder of the file last chosen, or the home folder the first time;
    // never the working directory the program happened to start in.
    QFileDialog dialog(this, QString(), strPath.isEmpty() ? QDir::homePath() : strPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Text Files (*.txt)"),
                           // "*" rather than "*.*": on Linux many files have no dot.
                           QStringLiteral("All Files (*)")});
    // An existing file is appended to, never truncated, so there is nothing
    // to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    strPath = dialog.selectedFiles().constFirst();
    return true;
}

void CLogView::StartRecording()
{
    if (IsRecording() || !m_pGroup)
        return;
    if (m_strLogPath.isEmpty() && !NewLogFile())
        return;
    // Appending keeps what the file holds; other programs may read it meanwhile.
    const int fd = ::open(QFile::encodeName(m_strLogPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int nError = errno;
        emit LogFileFailed(QString::fromLatin1(UiText::LOG_OPEN_FAILED)
                               .arg(QDir::toNativeSeparators(m_strLogPath), ErrorText(nError)));
        return;
    }
    m_file = fd;
    m_bHeaderWritten = false;
    m_bRowOpen = false;
    m_nRowsWritten = 0;
    m_nKeptLength = ::lseek(fd, 0, SEEK_END);
    emit RecordingChanged(true);
}

void CLogView::StopRecording()
{
    const bool bWasRecording = IsRecording();
    CloseLogFile();
    if (bWasRecording)
        emit RecordingChanged(false);
}

void CLogView::CloseLogFile()
{
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
}

float SampleRateForInterval(std::uint32_t dwIntervalMs)
{
    if (dwIntervalMs == 0)
        return 1000.0f;
    return static_cast<float>(1000.0 / static_cast<double>(dwIntervalMs));
}

void CLogView::RecordValue(int nIndex, const QString& strText)
{
    if (!IsRecording() || !WriteHeaderIfDue())
        return;
    // Every row begins with the cycle's first parameter; values that come
    // before it after a header block are shown but not written.
    std::string piece;
    if (nIndex == m_nCycleStart)
        piece = StartRow();
    if (m_bRowOpen) {
        piece += ',';
        piece += strText.toStdString();
        WriteLog(piece);
    }
}

void CLogView::RecordChannelRow()
{
    if (IsRecording() && WriteHeaderIfDue())
        WriteLog(StartRow());
}

bool CLogView::WriteHeaderIfDue()
{
    if (m_bHeaderWritten)
        return true;
    const std::vector<const ParameterDef*> columns = LoggedColumns(m_links.pAuxProtocol, m_pGroup);
    // The row before is whole once a header block follows it.
    if (m_bRowOpen)
        ++m_nRowsWritten;
    m_bRowOpen = false;
    m_nKeptLength = ::lseek(m_file, 0, SEEK_END);
    if (!WriteLog(LogNamesLine(columns) + LogUnitsLine(columns, m_links.bImperialUnits)))
        return false;
    m_nKeptLength = ::lseek(m_file, 0, SEEK_END);
    m_bHeaderWritten = true;
    return true;
}

std::string CLogView::StartRow()
{
    if (m_bRowOpen) {
        // The row before is whole once the next one begins.
        m_nKeptLength = ::lseek(m_file, 0, SEEK_END);
        ++m_nRowsWritten;
    }
    m_bRowOpen = true;
    return LogRowStart(ReadLocalTime()) + ChannelFields();
}

std::string CLogView::ChannelFields() const
{
    std::string fields;
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    for (int i = 0; pAux && i < pAux->GetChannelCount(); ++i) {
        const ParameterDef& channel = pAux->GetChannel(i);
        if (channel.logged) {
            fields += ',';
            fields += AuxChannelText(*pAux, i, m_links.bImperialUnits).toStdString();
        }
    }
    return fields;
}

bool CLogView::WriteLog(const std::string& piece)
{
    std::size_t nDone = 0;
    while (nDone < piece.size()) {
        const ssize_t n = ::write(m_file, piece.data() + nDone, piece.size() - nDone);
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

void CLogView::FailRecording(int nError)
{
    // A full disk must not leave a row start such as "\r\n11" behind, nor
    // let recording resume by itself when space comes back: the file keeps
    // its whole rows and recording stops until the user starts it again.
    if (::ftruncate(m_file, static_cast<off_t>(m_nKeptLength)) != 0) {
        // Nothing more can be done for the file; the message still tells.
    }
    CloseLogFile();
    m_bRowOpen = false;
    const char* pszText = m_nRowsWritten == 1 ? UiText::LOG_WRITE_FAILED_ONE_ROW : UiText::LOG_WRITE_FAILED;
    QString strMessage = QString::fromLatin1(pszText).arg(QDir::toNativeSeparators(m_strLogPath), ErrorText(nError));
    if (m_nRowsWritten != 1)
        strMessage = strMessage.arg(m_nRowsWritten);
    emit LogFileFailed(strMessage);
}
