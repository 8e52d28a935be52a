// The log file of the live data list: where it is, when it is open, and what
// reaches it. A header block comes before the first row of every recording
// and after every change of the columns; a row begins at the start of each
// polling cycle and takes the values as they arrive (the format is
// CLogWriter's). Each piece goes straight to the descriptor, unbuffered, so
// the file can be read while it grows and nothing written is lost if the
// program dies.
//
// Only whole rows are left behind: Stop lets the row in progress take its
// last values for at most one cycle time and then removes it; a failed
// write cuts the file back to its last whole row. A file deleted or moved
// away while recording ends the recording, and the user is told.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logfile/LogWriter.h"

// The local time of day, as a row starts with it.
LogTimeOfDay CurrentLogTimeOfDay();

class CLogRecorder : public QObject {
    Q_OBJECT
public:
    // Asks the user for a file to record into, proposing strPath; false when
    // cancelled. Gives the time of day a row starts with.
    using PathPrompt = std::function<bool(QString& strPath)>;
    using TimeSource = std::function<LogTimeOfDay()>;

    // How often, at most, the recorder looks whether its file is still where
    // it was: a stat of the path after a write, no more than once a second.
    static constexpr std::uint32_t FILE_CHECK_INTERVAL_MS = 1000;
    // The longest Stop lets the row in progress wait for its values: after a
    // stall the last cycle may have lasted many seconds, and the user's Stop
    // (or the window's close) is not held up that long.
    static constexpr std::uint32_t ROW_FINISH_LIMIT_MS = 1000;

    CLogRecorder(PathPrompt prompt, TimeSource readTime);
    ~CLogRecorder() override;

    // The Log menu. NewLogFile asks for a new file (recording stops first,
    // even when the user cancels); StartRecording records into the file New
    // chose, and otherwise asks for a new one; AppendToLastLog records into
    // the last file without asking.
    bool NewLogFile();
    void StartRecording();
    void AppendToLastLog();
    // Ends the recording. The row in progress may take its last values for
    // dwCycleMs, at most ROW_FINISH_LIMIT_MS; then it is removed and the file
    // closed.
    void StopRecording(std::uint32_t dwCycleMs);
    // Closes at once, removing a row in progress.
    void CloseNow();

    // Recording, as the user sees it: false from Stop on, even while the row
    // in progress is still being finished.
    bool IsRecording() const { return m_file >= 0 && !m_bFinishing; }
    // The file is open: recording, or finishing its last row.
    bool IsFileOpen() const { return m_file >= 0; }
    // Whole rows of this recording in this file.
    int GetRowCount() const { return m_pWriter ? m_pWriter->WholeRows() : 0; }
    // The file's name for the title bar, and its full path; empty until one
    // was chosen.
    const QString& GetLogTitle() const { return m_strLogTitle; }
    const QString& GetLogPath() const { return m_strLogPath; }

    // The columns from now on; the next value writes their header block first.
    void SetColumns(std::vector<LogColumn> columns);
    // A value of a parameter. bStartsRow when it is the cycle's first: the
    // row begins with the time and the leading fields (the channels). A value
    // that comes after a header block but before a row begins is not written.
    void RecordValue(bool bStartsRow, const std::vector<std::string>& leadingFields, const std::string& text);
    // A row of these fields (the channels), the parameters' fields empty: a
    // cycle without parameters, or one while the vehicle link is down.
    void RecordRow(const std::vector<std::string>& fields);

signals:
    // The file could not be opened or written, or it went away; recording is
    // off. The text says which file, why, and what was kept.
    void LogFileFailed(const QString& strMessage);
    // Recording as IsRecording tells it changed.
    void RecordingChanged(bool bRecording);
    // The file was closed (after Stop, once its last row is whole or removed).
    void FileClosed();

protected:
    // Writes what it can of the bytes; the result and errno of write(2).
    // Tests make it fail.
    virtual ssize_t WriteToFile(int fd, const char* pData, std::size_t nSize);

private:
    bool PromptNewFile();
    void OpenFile();
    bool WriteHeaderIfDue();
    bool Write(std::string_view piece);
    // After a piece: a finishing row that is whole closes the file; the file
    // still being where it was is checked now and then.
    void AfterWrite();
    bool IsFileStillThere() const;
    // A write failed with errno nError: cut the file back to its last whole
    // row, close it and say so.
    void FailRecording(int nError);
    void OnFileGone();
    // Removes what follows the last whole row of this recording; false with
    // errno when the cut failed.
    bool CutToWholeRows();
    void CloseFile();

    PathPrompt m_prompt;
    TimeSource m_readTime;
    QString m_strLogTitle;
    QString m_strLogPath;
    // New chose the path and nothing has been recorded into it since: Record
    // takes it without asking again.
    bool m_bPathFromNew = false;
    int m_file = -1;
    // Identity and length of the file when it was opened.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    long long m_nBaseLength = 0;
    std::unique_ptr<CLogWriter> m_pWriter;
    std::vector<LogColumn> m_columns;
    bool m_bHeaderWritten = false;
    // Stopped by the user; the row in progress is being finished.
    bool m_bFinishing = false;
    QTimer m_finishTimer;
    std::uint32_t m_dwLastFileCheck = 0;
};
