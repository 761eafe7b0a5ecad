// CGLogStream: turns (kind, id, text) into one log line and writes it to the
// outputs switched on: a file rotated by size into time-stamped backups (each
// line in exactly one file), a message pipe, the console and the debugger
// output. Its own failures go to the application event log, never back into
// the stream.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/eventlog.h"
#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/pipe.h"
#include "platform/types.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CException;
class CFileException;
class CGDateTime;
class CGKey;

class CGLogStream {
public:
    using EKind = NGEventLog::EKind;
    enum ELevel { NONE = 0, LOW = 1, NORMAL = 2, HIGH = 3, ALL = 4 };
    enum EType { FILE = 1, PIPE = 2, CONSOLE = 4, TRACE = 8 };

    CGLogStream();
    CGLogStream(const CGLogStream&) = delete;
    CGLogStream& operator=(const CGLogStream&) = delete;
    virtual ~CGLogStream();

    void Log(EKind kind, int id, const CString& text);
    void WriteString(const CString& line);
    bool IsBeingLogged(EKind kind) const {
        return static_cast<int>(kind) >= m_threshold.load(std::memory_order_relaxed);
    }

    void SetLevel(ELevel level);
    bool SetType(CBitMaskT<EType> outputs);
    bool SetFileName(CString name);
    bool SetPipeName(CString name);
    void SetSizeMac(int kilobytes);
    void SetMaxBackupCount(int count);
    void SetBackupDir(CString dir);
    void EnableSharing(bool share);
    void Clear();

    CBitMaskT<EType> GetType() const;
    CString GetFileName() const;
    int GetThreshold() const { return m_threshold.load(std::memory_order_relaxed); }
    int GetMaxBackupCount() const;

    static CString GetPrefix();
    static bool SetPrefix(const CString& prefix);
    static void WriteToApplicationLog(EKind kind, int id, const CString& text);
    static void WriteToApplicationLog(const CString& text);
    // The letter of a kind in the line: I, W, E, A, or ? for any other.
    static wchar_t KindLetter(int kind);

protected:
    // The clock of the stream: overridden by tests that need to pass time.
    virtual CGDateTime CurrentTime() const;

private:
    CString BuildLine(int kind, int id, const CString& text) const;
    bool SetFileNameLocked(CString name);
    bool OpenFile();
    void CloseFile();
    void CleanupFile();
    // Moves the log file that reached the size limit to a backup and starts a
    // new one; a failed move is reported and tried again at the next line.
    void Rotate();
    // Reopens the log when another process rotated it away.
    void FollowMovedFile();
    void InitConsole();
    void HandleFileException(CFileException* e);
    void WriteToFile(const std::string& utf8);

    mutable std::recursive_mutex m_lock;
    std::atomic<int> m_threshold{2};
    CBitMaskT<EType> m_outputs;
    CString m_fileName;
    CFile m_file;
    CString m_pipeName;
    CFilePipe m_pipe;
    bool m_readerConnected = false;
    bool m_sharing = false;
    bool m_consoleBound = false;
    std::int64_t m_sizeLimit = 67108864;
    int m_maxBackupCount = 10;
    CString m_backupDir;
    // The file's last line is the watermark: a rotation whose move failed does not write it again.
    bool m_watermarkWritten = false;
};

namespace NLogKey {

CGLogStream::ELevel ToLevel(CString text);
CBitMaskT<CGLogStream::EType> ToType(CString text);
// Configure a stream (null: g_logstrm) from the sub-key "Logging" or
// "Performance" of the key; false when the sub-key or an output cannot be opened.
bool InitLogging(const CGKey& key, CGLogStream* stream = nullptr);
bool InitPerformanceLogging(const CGKey& key, CGLogStream* stream = nullptr);

} // namespace NLogKey

// The process log, from the loading of BaseCraft to its unloading.
extern CGLogStream g_logstrm;
// The performance log; null until the main program creates it.
extern CGLogStream* g_pperformancestrm;

std::wostream& operator<<(std::wostream& os, const CException& e);
