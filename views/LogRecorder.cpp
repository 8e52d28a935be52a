// The log file of the live data list: a header block before the first row of
// every recording and after every change of the check marks, then one row per
// polling cycle. Each piece goes straight to the descriptor, unbuffered, so
// the file can be read while it grows and nothing written is lost if the
// program dies.
#include "views/LogView.h"

#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "views/ValueText.h"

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
    QFileDialog dialog(this, QString(), strPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Text Files (*.txt)"),
                           QStringLiteral("All Files (*.*)")});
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
    if (fd < 0)
        return;
    m_file = fd;
    m_bHeaderWritten = false;
    m_bRowOpen = false;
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
    if (!IsRecording())
        return;
    if (!m_bHeaderWritten) {
        const std::vector<const ParameterDef*> columns = LoggedColumns(m_links.pAuxProtocol, m_pGroup);
        WriteLog(LogNamesLine(columns));
        WriteLog(LogUnitsLine(columns, m_links.bImperialUnits));
        m_bRowOpen = false;
    }
    // Every row begins with the cycle's first parameter; values that come
    // before it after a header block are shown but not written.
    std::string piece;
    if (nIndex == m_nCycleStart) {
        piece = LogRowStart(ReadLocalTime());
        piece += ChannelFields();
        m_bRowOpen = true;
    }
    if (m_bRowOpen) {
        piece += ',';
        piece += strText.toStdString();
        WriteLog(piece);
    }
    m_bHeaderWritten = true;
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

void CLogView::WriteLog(const std::string& piece)
{
    // A failed write is given up; recording goes on with the next piece.
    std::size_t nDone = 0;
    while (nDone < piece.size()) {
        const ssize_t n = ::write(m_file, piece.data() + nDone, piece.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        nDone += static_cast<std::size_t>(n);
    }
}
