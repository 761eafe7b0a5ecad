/*
 * Formats a log entry as one line and hands it to the console, the file and the pipe in that
 * order, then to the debugger output for errors or when that output is on. Log builds the line and
 * calls WriteString, which holds the stream's lock while it writes and has the file rotated once
 * it has reached its size limit. The lock also guards the settings, apart from the atomic
 * threshold, and is recursive because SetType calls SetPipeName while holding it. File failures
 * travel as CFileException pointers to HandleFileException, which reports and frees them.
 */
#include "basecraft/logstream.h"

#include "basecraft/console.h"
#include "basecraft/datetime.h"
#include "basecraft/fileutils.h"
#include "basecraft/sysutil.h"
#include "platform/eventlog.h"
#include "platform/exception.h"
#include "platform/fileops.h"
#include "platform/folderlist.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/ospath.h"
#include "platform/sharedfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <vector>

CGLogStream g_logstrm;
CGLogStream* g_pperformancestrm = nullptr;

namespace {

// One prefix per thread, so no lock is needed to read or set it; empty stands for the thread's id.
thread_local CString t_prefix;

// The path with "_" + word put before the extension; a name without an
// extension ends in "." afterwards, as the backups of such a file always have.
CString WithWordBeforeExtension(const CString& path, const CString& word) {
    // A dot starts an extension only when it follows the last slash. With the word w,
    // "logs/app.log" becomes "logs/app_w.log", while in "logs.d/app" the folder's dot is passed
    // over.
    const int dot = path.ReverseFind(L'.');
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    if (dot > slash) return path.Left(dot) + L"_" + word + L"." + path.Mid(dot + 1);
    return path + L"_" + word + L".";
}

CString LeafOf(const CString& path) {
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    return path.Mid(slash + 1);
}

CString FolderOf(const CString& path) {
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    return slash < 0 ? CString(L".") : (slash == 0 ? CString(L"/") : path.Left(slash));
}

void WriteToDebugger(const CString& line) {
    // The debugger output of Linux is the standard error stream: a debugger
    // or the process supervisor shows it.
    std::string text = line.Left(255).ToUtf8();
    // The cut to 255 characters can drop the line's own line feed, so one is put back.
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

CString ProgramLeaf() { return LeafOf(NPlat::GetModuleFileName(nullptr)); }

// Makes the missing folders above a log file (a data root without its log
// folder); 0 when they exist, else the error of the first that could not be
// made. Made here, not through the file helpers: those log their failures.
int MakeFoldersAbove(const CString& file) {
    const std::string path = NPlat::OsPath(FolderOf(file));
    // Starting at 1 steps over a leading slash: "/var/log" tries "/var", then "/var/log", where
    // find returns npos and substr takes the whole path. EEXIST is the usual result for a folder
    // that is already there.
    for (std::size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        const std::string part = path.substr(0, pos);
        if (!NPlat::MakeFolderWithMode(part, 0777) && errno != EEXIST) return errno;
        if (pos == std::string::npos) return 0;
    }
}

// A log that cannot be written can say so only on the standard error stream.
void TellOnStderr(const CString& file, const CString& what, int error) {
    std::fprintf(stderr, "%s: the log file %s cannot be written: %s: %s\n", ProgramLeaf().ToUtf8().c_str(),
                 file.ToUtf8().c_str(), what.ToUtf8().c_str(), NGUtil::StrError(static_cast<DWORD>(error)).ToUtf8().c_str());
    std::fflush(stderr);
}

} // namespace

CGLogStream::CGLogStream() = default;

CGLogStream::~CGLogStream() {
    std::lock_guard lock(m_lock);
    m_file.Abort();
}

CGDateTime CGLogStream::CurrentTime() const { return CGDateTime(); }

wchar_t CGLogStream::KindLetter(int kind) {
    switch (kind) {
    case 0: return L'I';
    case 1: return L'W';
    case 2: return L'E';
    case 3: return L'A';
    default: return L'?';
    }
}

CString CGLogStream::GetPrefix() {
    // Formatted once and then kept for the thread: id 4660 gives "1234", in hexadecimal. After an
    // empty prefix has been set, the next call brings the id back.
    if (t_prefix.IsEmpty()) t_prefix.Format(L"%lx", static_cast<unsigned long>(gettid()));
    return t_prefix;
}

bool CGLogStream::SetPrefix(const CString& prefix) {
    t_prefix = prefix;
    return true;
}

CString CGLogStream::BuildLine(int kind, int id, const CString& text) const {
    // The id is padded to five places, sign included: 42 is written as 00042, and the -1 of the
    // watermark line as -0001.
    return FormatString(L"%s: <%c> [%s,%s:%05d] %s\n", CurrentTime().ToString(true), KindLetter(kind), L"UN",
                        GetPrefix(), id, text);
}

// The threshold is not looked at here; a caller that wants the filter asks IsBeingLogged first.
void CGLogStream::Log(EKind kind, int id, const CString& text) {
    // Writing the line may change the thread's last error. It is put back at the end, so that a
    // caller can log first and still read the error of its own failed call.
    const DWORD savedError = NPlat::GetLastError();
    const CString line = BuildLine(kind, id, text);
    WriteString(line);
    bool trace;
    {
        std::lock_guard lock(m_lock);
        trace = m_outputs.IsSet(TRACE);
    }
    if (trace || kind == NGEventLog::Error) WriteToDebugger(line);
    NPlat::SetLastError(savedError);
}

// One try block covers the outputs, so a failure ends this line for those that come later: an
// exception from the console skips the file and the pipe. The next line tries them again.
void CGLogStream::WriteString(const CString& line) {
    std::lock_guard lock(m_lock);
    try {
        InitConsole();
        const std::string utf8 = line.ToUtf8();
        if (m_outputs.IsSet(CONSOLE)) {
            if (!CGConsole::Instance()->Write(utf8.data(), utf8.size())) CFileException::ThrowOsError(errno, L"stderr");
        }
        if (m_outputs.IsSet(FILE)) {
            // Must come before the write, so that the line goes into the file now found at the
            // path. The size check comes after it: the line that reaches the limit is still in the
            // old file.
            FollowMovedFile();
            WriteToFile(utf8);
            CleanupFile();
        }
        if (m_outputs.IsSet(PIPE)) {
            // Never wait for a reader: lines written while nobody listens are
            // not kept for a later one.
            if (!m_readerConnected) m_readerConnected = m_pipe.ConnectReader();
            if (m_readerConnected) {
                // If the write throws, the flag stays false and the next line has to find a reader
                // through ConnectReader again.
                m_readerConnected = false; // until the write has gone through
                m_pipe.WriteString(line);
                m_readerConnected = true;
            }
        }
    } catch (CFileException* e) {
        HandleFileException(e);
    }
}

void CGLogStream::WriteToFile(const std::string& utf8) {
    // Another process may have appended since the last write, which leaves this stream's position
    // before the real end.
    if (m_sharing) m_file.SeekToEnd();
    m_file.Write(utf8.data(), static_cast<UINT>(utf8.size()));
    m_file.Flush();
}

void CGLogStream::SetLevel(ELevel level) {
    // Indexed by ELevel; a kind is logged when it is at least the threshold. NONE (3) still lets
    // kind 3 through, LOW (2) adds errors, NORMAL and HIGH (both 1) add warnings, ALL (0) adds the
    // rest. A level outside 0 to 4 acts as ALL.
    static const int kThreshold[] = {3, 2, 1, 1, 0};
    const int l = static_cast<int>(level);
    m_threshold.store(l >= 0 && l <= 4 ? kThreshold[l] : 0, std::memory_order_relaxed);
}

bool CGLogStream::SetType(CBitMaskT<EType> outputs) {
    std::lock_guard lock(m_lock);
    m_outputs = outputs;
    // Switching an output off passes an empty name, which closes it and forgets its name.
    // Switching it on finds the name set before; without one the bit is cleared again, so the name
    // has to be set first, which also switches the output on.
    SetFileNameLocked(outputs.IsSet(FILE) ? m_fileName : CString());
    SetPipeName(outputs.IsSet(PIPE) ? m_pipeName : CString());
    InitConsole();
    return true;
}

bool CGLogStream::SetFileName(CString name) {
    std::lock_guard lock(m_lock);
    return SetFileNameLocked(std::move(name));
}

// The caller holds the lock. A new name closes the current log before the new one is tried.
bool CGLogStream::SetFileNameLocked(CString name) {
    name = NGFileUtils::MakeFullUNCPath(name);
    if (name == m_fileName) {
        // With an unchanged name the file is left alone; the FILE bit is just brought in line with
        // whether it is open.
        m_outputs.Set(FILE, !name.IsEmpty() && m_file.IsOpen());
        return true;
    }
    CloseFile();
    m_fileName.Empty();
    m_outputs.Clear(FILE);
    if (name.IsEmpty()) return true;

    if (const int made = MakeFoldersAbove(name)) {
        TellOnStderr(name, L"its folder cannot be made", made);
        WriteToApplicationLog(L"Cannot make the log file's folder");
        return false;
    }
    CFileException error;
    if (!m_file.Open(name,
                     CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::modeAppend | CFile::typeText,
                     &error)) {
        TellOnStderr(name, L"it cannot be opened", static_cast<int>(error.m_lOsError));
        WriteToApplicationLog(L"Cannot open log file");
        // HandleFileException frees what it is given, so it gets a heap copy of the local error.
        HandleFileException(new CFileException(error));
        return false;
    }
    // Set only once the file is open: after a failure above the name is empty and FILE is off, and
    // the previous log stays closed.
    m_fileName = name;
    m_outputs.Set(FILE);
    try {
        // An existing file is opened with its content kept, so it may be at the limit already; it
        // is then rotated before the first new line.
        CleanupFile();
        m_file.SeekToEnd();
    } catch (CFileException* e) {
        HandleFileException(e);
        return false;
    }
    return true;
}

bool CGLogStream::OpenFile() {
    CFileException error;
    if (m_file.Open(m_fileName,
                    CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::modeAppend | CFile::typeText,
                    &error))
        return true;
    HandleFileException(new CFileException(error));
    return false;
}

void CGLogStream::CloseFile() {
    m_file.Abort();
    // The flag describes the file just closed; the next one has no watermark yet.
    m_watermarkWritten = false;
}

bool CGLogStream::SetPipeName(CString name) {
    std::lock_guard lock(m_lock);
    if (name == m_pipeName) {
        m_outputs.Set(PIPE, !name.IsEmpty() && m_pipe.IsOpen());
        return true;
    }
    m_pipe.Close();
    m_readerConnected = false;
    m_pipeName.Empty();
    m_outputs.Clear(PIPE);
    if (name.IsEmpty()) return true;
    if (!m_pipe.Open(name)) return false;
    m_pipeName = name;
    m_outputs.Set(PIPE);
    return true;
}

void CGLogStream::SetSizeMac(int kilobytes) {
    std::lock_guard lock(m_lock);
    // Given in units of 1024 bytes: 64 sets a limit of 65536 bytes. 0 turns off both rotation and
    // the check for a moved file.
    m_sizeLimit = static_cast<std::int64_t>(kilobytes) * 1024;
    try {
        CleanupFile();
    } catch (CFileException* e) {
        HandleFileException(e);
    }
}

void CGLogStream::SetMaxBackupCount(int count) {
    std::lock_guard lock(m_lock);
    // The cast turns a negative count into a huge one, so -1 gives 100, as does 101. With 0, a
    // rotation removes the backup it has just made.
    m_maxBackupCount = static_cast<unsigned>(count) > 100u ? 100 : count;
}

int CGLogStream::GetMaxBackupCount() const {
    std::lock_guard lock(m_lock);
    return m_maxBackupCount;
}

void CGLogStream::SetBackupDir(CString dir) {
    std::lock_guard lock(m_lock);
    // A folder that cannot be made leaves the previous setting in force. An empty name means the
    // log file's own folder.
    if (!dir.IsEmpty() && !NGFileUtils::CreateDirectoryW(dir)) return;
    m_backupDir = dir;
}

void CGLogStream::EnableSharing(bool share) {
    std::lock_guard lock(m_lock);
    m_sharing = share;
}

void CGLogStream::Clear() {
    std::lock_guard lock(m_lock);
    if (!m_outputs.IsSet(FILE)) return;
    m_file.Abort();
    m_watermarkWritten = false;
    CFileException error;
    // Without modeNoTruncate, unlike the other opens of this file, so the content is dropped. If
    // the open fails the FILE output goes off, but the name stays.
    if (!m_file.Open(m_fileName, CFile::modeWrite | CFile::modeCreate | CFile::modeAppend | CFile::typeText, &error)) {
        m_outputs.Clear(FILE);
        WriteToApplicationLog(L"Cannot (re-)open performance log file");
        HandleFileException(new CFileException(error));
    }
}

CBitMaskT<CGLogStream::EType> CGLogStream::GetType() const {
    std::lock_guard lock(m_lock);
    return m_outputs;
}

CString CGLogStream::GetFileName() const {
    std::lock_guard lock(m_lock);
    return m_fileName;
}

void CGLogStream::CleanupFile() {
    if (!m_file.IsOpen() || m_sizeLimit == 0) return;
    if (static_cast<std::int64_t>(m_file.GetLength()) < m_sizeLimit) return;
    // Caught here so that a failed rotation does not keep the line from the pipe, which
    // WriteString serves after the file.
    try {
        Rotate();
    } catch (CFileException* e) {
        HandleFileException(e);
    }
}

void CGLogStream::FollowMovedFile() {
    // Only a rotation moves the file, and only with a size limit; another
    // process writing the same log may have done it. Lines written until
    // now went into what is a backup now, each into that one file only.
    if (m_sizeLimit == 0 || !m_file.IsOpen()) return;
    // Only the state "other" leads to a reopen here, where no inter-process lock is held; Rotate,
    // which holds it, reopens on anything but "same".
    if (NPlat::PathNamesFile(m_fileName, m_file) != NPlat::EPathState::other) return;
    m_file.Abort();
    m_watermarkWritten = false;
    OpenFile();
}

void CGLogStream::Rotate() {
    // Processes that write one log rotate it one at a time, and a process
    // whose file another one rotated meanwhile only follows it. Nothing is
    // copied from the old file into the new one, so that every line lies in
    // exactly one file.
    const NPlat::CInterProcessLock lock(FolderOf(m_fileName));
    if (NPlat::PathNamesFile(m_fileName, m_file) != NPlat::EPathState::same) {
        m_file.Abort();
        m_watermarkWritten = false;
        OpenFile();
        return;
    }
    // Once per file, also when its move fails and is tried again at the next line.
    if (!m_watermarkWritten) {
        // Kind 3 gives the letter A. The mark is written directly, since going through WriteString
        // would check the size and enter Rotate again.
        const std::string mark = BuildLine(3, -1, L"watermark in log file reached: " + m_fileName).ToUtf8();
        if (m_sharing) m_file.SeekToEnd();
        m_file.Write(mark.data(), static_cast<UINT>(mark.size()));
        m_file.Flush();
        m_watermarkWritten = true;
    }
    SYSTEMTIME now;
    CurrentTime().ToSystemTime(&now);
    const CString stamp = FormatString(L"%04d%02d%02d_%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                                       now.wMinute, now.wSecond);
    const CString folder = m_backupDir.IsEmpty() ? FolderOf(m_fileName) : m_backupDir;
    // Not CloseFile, which would also reset m_watermarkWritten: if the move fails, the same file
    // is opened again and must not get a second mark.
    m_file.Abort();
    // A backup is never replaced: a second one within the same second gets
    // a number, which sorts after the first.
    bool moved = false;
    int err = 0;
    // Only a name already taken leads to another attempt, numbered from _001 up to _999; a
    // different error ends the loop at once.
    for (int n = 0; n < 1000 && !moved; ++n) {
        const CString word = n == 0 ? stamp : FormatString(L"%s_%03d", stamp, n);
        moved = NPlat::MoveFileNoReplace(m_fileName, folder + L"/" + WithWordBeforeExtension(LeafOf(m_fileName), word));
        err = errno;
        if (!moved && err != EEXIST) break;
    }
    if (!moved) {
        // The log goes on in the file that could not be moved. It is still over the limit, so the
        // next line tries the rotation again.
        OpenFile();
        HandleFileException(new CFileException(CFileException::OsErrorToCause(err), err, m_fileName));
        return;
    }
    m_watermarkWritten = false;
    if (!OpenFile()) return;

    // Backups sort oldest first by their time stamp; keep the newest.
    const CString leafPattern = WithWordBeforeExtension(LeafOf(m_fileName), L"*");
    const std::string pattern = leafPattern.ToUtf8();
    std::vector<std::string> backups = NPlat::ListMatching(NPlat::OsPath(folder), pattern);
    // Plain string order is enough: the paths share one folder, the stamp runs from year to second
    // with fixed widths, and "." sorts before "_", so "app_S.log" comes before "app_S_001.log".
    std::sort(backups.begin(), backups.end());
    // With 12 backups and a maximum of 10 the first two, the oldest, are removed; a negative
    // excess leaves the loop unused.
    const int excess = static_cast<int>(backups.size()) - m_maxBackupCount;
    for (int i = 0; i < excess; ++i) std::remove(backups[static_cast<std::size_t>(i)].c_str());
    return;
}

void CGLogStream::InitConsole() {
    const bool wanted = m_outputs.IsSet(CONSOLE);
    // Runs for each line, so it returns at once unless the CONSOLE bit has changed. If allocation
    // fails the bit is cleared, which keeps later lines from trying again.
    if (wanted == m_consoleBound) return;
    if (wanted && !CGConsole::Instance()->AllocConsole()) {
        m_outputs.Clear(CONSOLE);
        WriteToApplicationLog(L"Console could not be allocated");
        return;
    }
    m_consoleBound = wanted;
}

// Takes ownership of the exception and frees it; the caller must not use it afterwards. Null is
// ignored.
void CGLogStream::HandleFileException(CFileException* e) {
    if (!e) return;
    WriteToApplicationLog(NGEventLog::Error, 0,
                          FormatString(L"File Exception during logging: error = %d (%s), file = %s", e->m_lOsError,
                                       NGUtil::StrError(static_cast<DWORD>(e->m_lOsError)), e->m_strFileName));
    e->Delete();
}

void CGLogStream::WriteToApplicationLog(EKind kind, int id, const CString& text) {
    // Information entries are dropped here. An Always entry is reported with the type Information,
    // and a kind not named below as an error.
    if (kind == NGEventLog::Information) return;
    NPlat::EEventType type = NPlat::EEventType::Error;
    if (kind == NGEventLog::Warning)
        type = NPlat::EEventType::Warning;
    else if (kind == NGEventLog::Always)
        type = NPlat::EEventType::Information;
    NPlat::ReportEvent(ProgramLeaf(), type, id, text);
}

void CGLogStream::WriteToApplicationLog(const CString& text) { WriteToApplicationLog(NGEventLog::Error, 0, text); }

namespace NLogKey {

// Case does not matter. A text that matches no name, the empty one included, gives ALL.
CGLogStream::ELevel ToLevel(CString text) {
    if (text.CompareNoCase(L"NONE") == 0) return CGLogStream::NONE;
    if (text.CompareNoCase(L"LOW") == 0) return CGLogStream::LOW;
    if (text.CompareNoCase(L"NORMAL") == 0) return CGLogStream::NORMAL;
    if (text.CompareNoCase(L"HIGH") == 0) return CGLogStream::HIGH;
    return CGLogStream::ALL;
}

// Looks for the names anywhere in the text, so no particular separator is needed: "file, console"
// sets FILE and CONSOLE. Unknown words are ignored.
CBitMaskT<CGLogStream::EType> ToType(CString text) {
    text.MakeUpper();
    CBitMaskT<CGLogStream::EType> m;
    if (text.Find(L"FILE") >= 0) m.Set(CGLogStream::FILE);
    if (text.Find(L"PIPE") >= 0) m.Set(CGLogStream::PIPE);
    if (text.Find(L"CONSOLE") >= 0) m.Set(CGLogStream::CONSOLE);
    if (text.Find(L"TRACE") >= 0) m.Set(CGLogStream::TRACE);
    return m;
}

} // namespace NLogKey

std::wostream& operator<<(std::wostream& os, const CException& e) {
    // A generic cause says little, so the thread's last error is printed instead. It is read at
    // this moment, so calls made between the failure and the printing can change the text.
    if (const auto* fe = dynamic_cast<const CFileException*>(&e); fe && fe->m_cause == CFileException::genericException)
        return os << L"A file exception occurred, accessing file " << fe->m_strFileName.Str() << L", "
                  << NGUtil::FormatLastError().Str();
    wchar_t buffer[257];
    if (e.GetErrorMessage(buffer, 257) && buffer[0]) return os << buffer;
    return os << L"an unknown exception occurred";
}
