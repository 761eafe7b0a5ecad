/*
 * Writes periodic measurement records as XML to a file that is a closed document again after each
 * append. Instance makes the logger, Init fills in names, path and settings, and Go, which needs
 * these, starts the worker thread that calls Sweep at its deadlines. A sweep collects the
 * registered counters' values as text under the logger's lock, releases it, and writes the text
 * over the file's end tag. Numbered generations are rotated when the size limit would be passed.
 * Terminate stops the thread before the logger is destroyed.
 */
#include "basecraft/mdlogger.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "basecraft/throb.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/ospath.h"
#include "platform/tick.h"
#include "platform/wintime.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

namespace {

const char kEndTag[] = "</dataroot>\r\n";
// 13 bytes: 11 for the tag and 2 for CR LF, without the terminating zero that sizeof counts.
const std::size_t kEndTagLength = sizeof(kEndTag) - 1;

// The clock as the sweep loop reads it: all ones counts as the infinite tick.
std::uint32_t ReadTick() {
    const DWORD now = NPlat::GetTickCount();
    return now == 0xFFFFFFFFu ? 2147483647u : now;
}

CString Timestamp() {
    SYSTEMTIME local;
    NPlat::GetLocalTime(&local);
    char text[40];
    std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return CString::FromUtf8(text);
}

void AddChild(IXMLDOMDocument* doc, IXMLDOMElement* parent, const CString& name, const CString& text) {
    IXMLDOMElementPtr child = doc->createElement(name);
    child->put_text(text);
    parent->appendChild(child);
}

IXMLDOMDocument2Ptr NewDocument() { return NGXml::CreateDocumentX(CString(), false, false, false); }

} // namespace

// The worker thread that drives the sweeps.
class CThrobMdl : public CGThrob {
public:
    explicit CThrobMdl(CGMDLogger* logger)
        : CGThrob(L"MDLoggerThread", L"MDL", COINIT_MULTITHREADED), m_pLogger(logger) {}

protected:
    // Sweeps once at the start and then against a running deadline instead of sleeping a full
    // interval after each sweep, so the time a sweep takes does not shift the later ones.
    int Main() override {
        CGMDLogger* logger = m_pLogger;
        COstrelTick interval = logger->GetSweepInterval();
        const std::uint32_t start = ReadTick();
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 12893,
                            NGEventLog::CMessage(L"Logging measurement data with interval: %1 ticks")
                                << (interval.IsInfinite() ? -1 : interval.GetValue()));
        logger->Sweep();
        // With a start at tick 1000 and an interval of 60000 the deadline is 61000; if the first
        // sweep ends at 1300, the loop waits 59700.
        std::uint32_t deadline = start + static_cast<std::uint32_t>(interval.GetValue());
        while (!VestralIsTerminateEventSignaled()) {
            // Read anew in each round. The wait of this round still runs to the deadline already
            // set; a changed interval counts from the next deadline.
            interval = logger->GetSweepInterval();
            const std::uint32_t now = ReadTick();
            std::uint32_t wait = deadline - now;
            // The unsigned difference wraps when the deadline has passed: 5000 - 5200 gives
            // 4294967096, above the largest signed value. The missed time is not caught up; a full
            // interval starts from now. The same subtraction stays right when the tick counter
            // itself wraps to 0.
            if (wait > 2147483647u) {
                if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
                    NGEventLog::Log(NGEventLog::Warning, 12894,
                                    NGEventLog::CMessage(L"Measurement Data Logger not ready before next sweep, system "
                                                         L"too busy or sweeptime too short"));
                deadline = now + static_cast<std::uint32_t>(interval.GetValue());
                wait = static_cast<std::uint32_t>(interval.GetValue());
            }
            // When the sleep returns false there is no sweep, and the loop goes back to the
            // termination test.
            if (VestralSleep(COstrelTick(wait))) logger->Sweep();
            deadline += static_cast<std::uint32_t>(interval.GetValue());
        }
        return 0;
    }

private:
    // The logger outlives the thread: it stops the thread before it goes.
    CGMDLogger* m_pLogger;
};

std::unique_ptr<CGMDLogger> CGMDLogger::s_qtype;
// Guards s_qtype, the owner of the single logger; the logger's own data has a separate lock.
CCriticalSection CGMDLogger::s_sect;

// Destroys a logger that is still there at program end. The object is made inside Instance, after
// the statics above when these are already initialised, and so is destroyed before them, while
// s_sect can still be locked.
struct CGMDLogger::CInstanceEnd {
    ~CInstanceEnd() {
        CCritSecLock lock(s_sect);
        s_qtype.reset();
    }
};

CGMDLogger::CGMDLogger() { CGTerminateMgr::Register(this); }

CGMDLogger::~CGMDLogger() {
    // Terminate sets m_pThread to null when it takes the thread over, so the thread is stopped and
    // released once, here or there.
    if (m_pThread) {
        m_pThread->TerminateThread(30000);
        m_pThread->Release();
        m_pThread = nullptr;
    }
}

CGMDLogger* CGMDLogger::Instance() {
    CCritSecLock lock(s_sect);
    // Also true after Terminate has destroyed the logger: a later call makes a new one, which
    // needs its own Init and Go.
    if (!s_qtype) {
        s_qtype.reset(new CGMDLogger);
        static CInstanceEnd s_end;
    }
    return s_qtype.get();
}

// Destroys the logger when it is the one held by s_qtype, so the caller must not use it after the
// return.
void CGMDLogger::Terminate() {
    CThrobMdl* thread = nullptr;
    {
        CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
        // Taken out under the lock, so that a second call finds null and does not stop or release
        // the thread again.
        thread = m_pThread;
        m_pThread = nullptr;
    }
    // Not under the lock: the thread takes it for its last sweep.
    if (thread) {
        thread->TerminateThread(30000);
        thread->Release();
    }
    std::unique_ptr<CGMDLogger> self;
    {
        CCritSecLock lock(s_sect);
        // The pointer is moved out under s_sect, but the deletion happens when self goes out of
        // scope, after that lock is released. No member may be touched after this block.
        if (s_qtype.get() == this) self = std::move(s_qtype);
    }
}

void CGMDLogger::Init(CString subsystem, CString process, CString version, CString buildNumber, CString patchesApplied,
                      CString root) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    m_strSubsystem = subsystem;
    m_strProcess = process;
    m_strVersion = version;
    m_strBuildNumber = buildNumber;
    m_strPatchesApplied = patchesApplied;
    // An empty root stands for %ROOT%. With the process "Store" the file name set below is
    // "amdStore.xml", to which GetFilename adds the generation.
    m_strPath = NGFileUtils::GetNormalizedPath((root.IsEmpty() ? CString(L"%ROOT%") : root) + L"\\amd\\" + subsystem +
                                               L"\\Primary");
    m_strFileName = L"amd" + process + L".xml";
    m_strHostName = NGUserInfo::GetComputerNameW();
}

void CGMDLogger::Init(const CGKey& key, CString subsystem, CString process, CString version, CString buildNumber,
                      CString patchesApplied, CString root) {
    // Comes first because the values set here, path and file name among them, serve as the
    // defaults of the reads below.
    Init(subsystem, process, version, buildNumber, patchesApplied, root);
    // Serves just to report that the settings are absent; the values are read through avail.
    CGKey existing;
    if (!existing.OpenIfExists(key, L"Availability")) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(
                NGEventLog::Error, 12895,
                NGEventLog::CMessage(L"Measurement data settings not found for: %1:%2. Using defaults instead")
                    << subsystem << process);
    }
    CGKey avail;
    if (!avail.Open(key, L"Availability", true)) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(
                NGEventLog::Error, 12896,
                NGEventLog::CMessage(L"Failed to read measurement data settings for %1:%2. Measurement system disabled")
                    << subsystem << process);
        return;
    }
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // Seconds in the registry; the infinite interval reads as all ones.
    auto intervalSeconds = [this] {
        const std::uint32_t ms =
            m_sweepInterval.IsInfinite() ? 4294967295u : static_cast<std::uint32_t>(m_sweepInterval.GetValue());
        return static_cast<DWORD>(ms / 1000);
    };
    auto setInterval = [this](DWORD seconds) {
        const std::int32_t ms = static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds) * 1000u);
        m_sweepInterval = ms == -1 ? INFINITE_TICK : COstrelTick(ms);
    };
    m_bEnabled = avail.GetTagBool(L"Enabled", m_bEnabled, true);
    m_strPath = avail.GetTagCString(L"Path", m_strPath, true, true);
    setInterval(avail.GetTagDWORD(L"SweepInterval", intervalSeconds(), true));
    m_nFileSize = avail.GetTagDWORD(L"FileSize", static_cast<DWORD>(m_nFileSize), true);
    m_nNumberOfFiles = avail.GetTagInt(L"NumberOfFiles", m_nNumberOfFiles, true);
    m_bPerformanceEnabled = avail.GetTagBool(L"EnablePerformance", m_bPerformanceEnabled, true);

    CGKey own;
    // The process's own sub-key is read second and gets the values found so far as defaults, so it
    // overrides the common settings where it has its own. The file name is read from this key
    // alone.
    if (own.Open(avail, process, true)) {
        m_strPath = own.GetTagCString(L"Path", m_strPath, true, true);
        setInterval(own.GetTagDWORD(L"SweepInterval", intervalSeconds(), false));
        m_nFileSize = own.GetTagDWORD(L"FileSize", static_cast<DWORD>(m_nFileSize), false);
        m_nNumberOfFiles = own.GetTagInt(L"NumberOfFiles", m_nNumberOfFiles, false);
        m_strFileName = own.GetTagCString(L"Filename", m_strFileName, true, true);
        m_bEnabled = own.GetTagBool(L"Enabled", m_bEnabled, true);
        m_bPerformanceEnabled = own.GetTagBool(L"EnablePerformance", m_bPerformanceEnabled, true);
    }
    // At least one generation has to exist, since generation 1 is the file written to; 0 or a
    // negative setting becomes 1.
    if (m_nNumberOfFiles < 1) m_nNumberOfFiles = 1;
}

void CGMDLogger::Go() {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // A second call while the thread exists does nothing. With both switches off no thread starts,
    // and switching one on later through SetSwitches needs another Go.
    if (m_pThread || (!m_bEnabled && !m_bPerformanceEnabled)) return;
    if (!NGFileUtils::CreateDirectoryW(GetPath())) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12897,
                            NGEventLog::CMessage(
                                L"Failed to create directory for measurement data: %1. Measurement system disabled")
                                << GetPath());
        // Both switches go off, so a later Go returns at its first test and a direct Sweep writes
        // nothing.
        m_bEnabled = m_bPerformanceEnabled = false;
        return;
    }
    CThrobMdl* thread = new CThrobMdl(this);
    // This reference belongs to m_pThread once the thread runs; Terminate or the destructor
    // releases it, or the failure path just below.
    thread->AddRef();
    if (!thread->CreateThreadEx(nullptr, false)) {
        thread->Release();
        return;
    }
    // Still under the lock. The new thread begins by asking for the sweep interval, which takes
    // the same lock, so it cannot get further before the pointer is set.
    m_pThread = thread;
}

bool CGMDLogger::IsGoing() const {
    CGVestralSingleLock lock(const_cast<CGMDLogger*>(this), LV_WFILE, __LINE__);
    return m_pThread != nullptr;
}

COstrelTick CGMDLogger::GetSweepInterval() const {
    CGVestralSingleLock lock(const_cast<CGMDLogger*>(this), LV_WFILE, __LINE__);
    return m_sweepInterval;
}

void CGMDLogger::SetSweepInterval(COstrelTick interval) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    m_sweepInterval = interval;
}

void CGMDLogger::SetAvailable(CAvailable* available) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // Kept as a plain pointer that the logger does not delete, so the object must stay alive until
    // it is replaced or set to null. With null the agent record is written without asking, and
    // CrashCounter is left out.
    m_pAvailable = available;
}

void CGMDLogger::SetSwitches(bool enabled, bool performance) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // A running thread is not stopped when both are off: its sweeps return early, and resume
    // writing once a switch is on again.
    m_bEnabled = enabled;
    m_bPerformanceEnabled = performance;
}

void CGMDLogger::SetFileLimits(std::uint64_t fileSize, int numberOfFiles) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    m_nFileSize = fileSize;
    m_nNumberOfFiles = numberOfFiles < 1 ? 1 : numberOfFiles;
}

// Stores the bare pointer, so a counter has to be unregistered before it is destroyed. Registering
// the same object twice has no effect.
void CGMDLogger::Register(CGCounter* counter) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    for (int i = 0; i < m_counters.GetSize(); ++i) {
        if (m_counters[i] == counter) return;
    }
    // A different counter with a name already in use is reported but still added, so both write
    // their values.
    for (int i = 0; i < m_counters.GetSize(); ++i) {
        if (m_counters[i]->GetName() == counter->GetName()) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 12900,
                                NGEventLog::CMessage(L"%1: counter with the same name already exists")
                                    << counter->GetName());
            break;
        }
    }
    m_counters.Add(counter);
}

// Takes the lock under which sweeps read the counters, so once this returns no sweep uses the
// counter any more.
void CGMDLogger::Unregister(CGCounter* counter) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // Runs backwards, so that a removal does not move an unvisited entry into a place already
    // passed.
    for (int i = m_counters.GetSize() - 1; i >= 0; --i)
        if (m_counters[i] == counter) m_counters.RemoveAt(i);
}

CString CGMDLogger::GetPath() const { return NGFileUtils::GetNormalizedPath(m_strPath); }

// Generation 1 is the current file and higher numbers are older: amdStore.xml.1, then
// amdStore.xml.2.
CString CGMDLogger::GetFilename(int generation) const {
    CString name;
    name.Format(L"%s/%s.%d", GetPath(), m_strFileName, generation);
    return name;
}

CString CGMDLogger::CreateAgentString() {
    // An agent reported as inactive leaves this record out; the other records of the sweep are
    // still written.
    if (m_pAvailable && !m_pAvailable->IsAgentActive()) return CString();
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr agent = doc->createElement(L"amdAgent");
    AddChild(doc, agent, L"timestamp", Timestamp());
    const std::uint32_t ms =
        m_sweepInterval.IsInfinite() ? 4294967295u : static_cast<std::uint32_t>(m_sweepInterval.GetValue());
    // Milliseconds to minutes, fractions kept: 90000 gives 1.5.
    const float minutes = static_cast<float>(ms / 60000.0);
    std::wostringstream text;
    text << minutes;
    AddChild(doc, agent, L"amdDataSweepInterval", CString(text.str()));
    return L"\r\n" + agent->get_xml();
}

CString CGMDLogger::CreateMeasurementString() {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr record = doc->createElement(L"amd");
    AddChild(doc, record, L"timestamp", Timestamp());
    // The record, its timestamp and this flag are written even when only performance logging is
    // on; m_bEnabled decides just about the counters' values.
    if (m_pAvailable) AddChild(doc, record, L"CrashCounter", m_pAvailable->HasCrashed() ? L"1" : L"0");
    if (m_bEnabled)
        for (int i = 0; i < m_counters.GetSize(); ++i) m_counters[i]->LogAMDValues(record);
    return L"\r\n" + record->get_xml();
}

CString CGMDLogger::CreatePerformanceString() {
    // The line break is still returned, so that the end tag begins on a new line after the
    // measurement record.
    if (!m_bPerformanceEnabled) return L"\r\n";
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr record = doc->createElement(L"pmd");
    AddChild(doc, record, L"timestamp", Timestamp());
    for (int i = 0; i < m_counters.GetSize(); ++i) m_counters[i]->LogPMDValues(record);
    return L"\r\n" + record->get_xml();
}

void CGMDLogger::Sweep() {
    // Lets one sweep run at a time, so that the thread and a direct caller cannot append or rotate
    // at once. It is separate from the logger's lock, which is free during the file work.
    CCritSecLock sweeping(m_sweepSect);
    try {
        // A file error costs this sweep's records, which are not kept for later; the next sweep
        // collects new ones and tries the file again.
        SweepX();
    } catch (CFileException* e) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12898,
                            NGEventLog::CMessage(L"Could not do availability measurement logging to file: %1, error "
                                                 L"cause: %2, os error: %3)")
                                << e->m_strFileName << e->m_cause << static_cast<long>(e->m_lOsError));
        e->Delete();
    }
}

void CGMDLogger::SweepX() {
    CString text;
    {
        // Covers the building of the text, because the counters and settings may change on other
        // threads. It ends before the write, so a slow disk does not hold up Register or the
        // setters.
        CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
        if (!m_bEnabled && !m_bPerformanceEnabled) return;
        text = CreateAgentString();
        text += CreateMeasurementString();
        text += CreatePerformanceString();
    }
    // The text carries its own end tag, as it overwrites the one in the file.
    const std::string utf8 = text.ToUtf8() + kEndTag;
    RG<unsigned char> bytes;
    bytes.SetSize(static_cast<int>(utf8.size()));
    std::copy(utf8.begin(), utf8.end(), bytes.GetData());
    Write(bytes);
}

// Writes a new document that holds just the header, then brings its last bytes to the form that
// Write expects.
void CGMDLogger::Create(CString fileName) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr root = doc->createElement(L"dataroot");
    doc->putref_documentElement(root);
    IXMLDOMElementPtr header = doc->createElement(L"amdHdr");
    root->appendChild(header);
    AddChild(doc, header, L"SubSys", m_strSubsystem);
    AddChild(doc, header, L"Process", m_strProcess);
    AddChild(doc, header, L"Version", m_strVersion);
    AddChild(doc, header, L"BuildNumber", m_strBuildNumber);
    AddChild(doc, header, L"PatchesApplied", m_strPatchesApplied);
    AddChild(doc, header, L"HostName", m_strHostName);
    doc->save(fileName);
    // The XML library ends the file with a bare line feed; the appends rely
    // on the end tag followed by CR LF.
    CFile file;
    CFileException error;
    // Thrown as a heap object because Sweep catches a pointer and frees it with Delete.
    if (!file.Open(fileName, CFile::modeReadWrite | CFile::typeBinary, &error))
        throw new CFileException(error.m_cause, error.m_lOsError, fileName);
    const char bare[] = "</dataroot>\n";
    const ULONGLONG length = file.GetLength();
    if (length >= sizeof(bare) - 1) {
        char tail[sizeof(bare) - 1];
        file.Seek(static_cast<LONGLONG>(length - (sizeof(bare) - 1)), CFile::begin);
        // The last 12 bytes are compared with the tag plus a bare line feed. On a match the 13
        // bytes of kEndTag go over them and the file grows by one; another ending is left as it
        // is, for Write to judge.
        if (file.Read(tail, sizeof tail) == sizeof tail && std::equal(tail, tail + sizeof tail, bare)) {
            file.Seek(static_cast<LONGLONG>(length - (sizeof(bare) - 1)), CFile::begin);
            file.Write(kEndTag, static_cast<UINT>(kEndTagLength));
        }
    }
    file.Close();
}

bool CGMDLogger::Open(CFile* file) {
    CFileException error;
    if (file->Open(GetFilename(1), CFile::modeReadWrite | CFile::typeBinary | CFile::shareDenyWrite, &error))
        return true;
    // Only a missing file gives false, which makes Write create one. Other errors are thrown, so
    // that a file that exists but cannot be opened is not replaced by a new one.
    if (error.m_cause != CFileException::fileNotFound)
        throw new CFileException(error.m_cause, error.m_lOsError, GetFilename(1));
    return false;
}

void CGMDLogger::Write(const RG<unsigned char>& bytes) {
    auto openOrCreate = [this](CFile* file) {
        if (Open(file)) return;
        Create(GetFilename(1));
        if (!Open(file)) throw new CFileException(CFileException::fileNotFound, ENOENT, GetFilename(1));
    };
    // A current file that does not end as we left it (cut short, edited)
    // is rotated away whole rather than appended to in the middle.
    auto endsWell = [](CFile* file) {
        const ULONGLONG length = file->GetLength();
        if (length < kEndTagLength) return false;
        char tail[kEndTagLength];
        file->Seek(static_cast<LONGLONG>(length - kEndTagLength), CFile::begin);
        return file->Read(tail, static_cast<UINT>(kEndTagLength)) == kEndTagLength &&
               std::equal(tail, tail + kEndTagLength, kEndTag);
    };
    CFile file;
    openOrCreate(&file);
    std::uint64_t limit;
    {
        CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
        limit = m_nFileSize;
    }
    // The sum counts the old end tag too, though it is overwritten: 1000 bytes plus 500 against a
    // limit of 1500 still fits and leaves 1487. The limit is not tested again after the rotation,
    // so records larger than it still go into a new file.
    if (!endsWell(&file) || file.GetLength() + static_cast<std::uint64_t>(bytes.GetSize()) > limit) {
        file.Close();
        RenameFiles();
        openOrCreate(&file);
        // Reached with the old file when its rename failed: one with a good ending is then
        // appended to beyond the limit, while a damaged one ends the sweep here.
        if (!endsWell(&file)) throw new CFileException(CFileException::invalidFile, -1, GetFilename(1));
    }
    // Puts the position on the first byte of the end tag. The new bytes end with the same tag and
    // are at least as long, so nothing of the old one remains.
    file.Seek(-static_cast<LONGLONG>(kEndTagLength), CFile::end);
    file.Write(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
    file.Close();
}

void CGMDLogger::RenameFile(int generation) {
    const CString from = GetFilename(generation);
    // A gap in the generations is normal while fewer files exist than are allowed.
    if (!NGFileUtils::IsFile(from)) return;
    const std::string source = NPlat::OsPath(from);
    const std::string target = NPlat::OsPath(GetFilename(generation + 1));
    for (int attempt = 0; attempt < 3; ++attempt) {
        // On this platform rename replaces an existing target, which is how the oldest generation
        // disappears. A failure is tried again after a pause, three attempts in all, before it is
        // logged.
        if (std::rename(source.c_str(), target.c_str()) == 0) return;
        VestralSleep(500);
    }
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 12899, NGEventLog::CMessage(L"failed to move mdlog file %1") << from);
}

void CGMDLogger::RenameFiles() {
    int count;
    {
        CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
        count = m_nNumberOfFiles;
    }
    // From the oldest down, so that each name is free before the next file moves onto it. With a
    // count of 3, file 2 becomes 3 and then 1 becomes 2; the other way round, 1 would overwrite 2
    // first.
    for (int n = count - 1; n >= 1; --n) RenameFile(n);
    // With one generation the current file simply starts afresh.
    if (count <= 1) std::remove(NPlat::OsPath(GetFilename(1)).c_str());
}
