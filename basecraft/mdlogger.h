// CGMDLogger and CGCounter: the measurement-data logger of a process. At a
// fixed interval (the sweep) it appends to a size-rotated XML file that the
// process is alive, how many operations of each registered counter
// succeeded and failed since the last sweep and, when enabled, how long
// they took. The file is a well-formed document after every sweep.
#pragma once

#include "basecraft/locks.h"
#include "basecraft/ostreltick.h"
#include "basecraft/rg.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"
#include "platform/xmldom.h"

#include <cstdint>
#include <memory>

class CFile;
class CGKey;
class CThrobMdl;

// An optional provider that says whether the agent record is due and
// whether the process has crashed since the last sweep.
class CAvailable {
public:
    virtual ~CAvailable() = default;
    virtual bool IsAgentActive() = 0;
    virtual bool HasCrashed() = 0;
};

class CGCounter;

class CGMDLogger : public CGLockableObject, public CGTerminateable {
public:
    static CGMDLogger* Instance();

    CGMDLogger(const CGMDLogger&) = delete;
    CGMDLogger& operator=(const CGMDLogger&) = delete;
    ~CGMDLogger() override;

    void Init(CString subsystem, CString process, CString version, CString buildNumber, CString patchesApplied,
              CString root);
    // The six-text Init, then the settings of the key's "Availability" sub-key.
    void Init(const CGKey& key, CString subsystem, CString process, CString version, CString buildNumber,
              CString patchesApplied, CString root);

    void Go();
    bool IsGoing() const;
    // One sweep now. Sweeps of several threads never overlap.
    void Sweep();

    COstrelTick GetSweepInterval() const;
    void SetSweepInterval(COstrelTick interval);
    void SetAvailable(CAvailable* available);

    void Register(CGCounter* counter);
    void Unregister(CGCounter* counter);

    // Stops the sweep thread and destroys the logger.
    void Terminate() override;

    // What the settings gave; for callers that show them.
    bool IsEnabled() const { return m_bEnabled; }
    bool IsPerformanceEnabled() const { return m_bPerformanceEnabled; }
    CString GetFolder() const { return m_strPath; }
    CString GetFileBaseName() const { return m_strFileName; }
    int GetNumberOfFiles() const { return m_nNumberOfFiles; }
    std::uint64_t GetFileSize() const { return m_nFileSize; }
    void SetSwitches(bool enabled, bool performance);
    void SetFileLimits(std::uint64_t fileSize, int numberOfFiles);

private:
    friend class CThrobMdl;
    struct CInstanceEnd;

    CGMDLogger();

    CString GetPath() const;
    CString GetFilename(int generation) const;
    void Create(CString fileName);
    bool Open(CFile* file);
    void Write(const RG<unsigned char>& bytes);
    void RenameFile(int generation);
    void RenameFiles();
    CString CreateAgentString();
    CString CreateMeasurementString();
    CString CreatePerformanceString();
    void SweepX();

    bool m_bEnabled = false;
    bool m_bPerformanceEnabled = false;
    CString m_strPath = L"%ROOT%";
    CString m_strFileName;
    CString m_strSubsystem;
    CString m_strProcess;
    CString m_strVersion;
    CString m_strBuildNumber;
    CString m_strPatchesApplied;
    CString m_strHostName;
    int m_nNumberOfFiles = 10;
    std::uint64_t m_nFileSize = 256000;
    RG<CGCounter*> m_counters;
    CThrobMdl* m_pThread = nullptr;
    COstrelTick m_sweepInterval{300000};
    CAvailable* m_pAvailable = nullptr;

    // Held through a whole sweep, before the logger's own lock: the sweep
    // thread and a direct Sweep on another thread would otherwise append to
    // the same file at once.
    mutable CCriticalSection m_sweepSect;

    static std::unique_ptr<CGMDLogger> s_qtype;
    static CCriticalSection s_sect;
};

// Counts the operations of one kind for the logger; registers itself with
// the logger on construction and stays registered for the life of the
// process (unregister one that dies earlier).
class CGCounter : public CGLockableObject {
public:
    CGCounter(CString name, bool availability, bool performance);
    CGCounter(const CGCounter&) = delete;
    CGCounter& operator=(const CGCounter&) = delete;
    virtual ~CGCounter();

    CString GetName() const { return m_strName; }
    // The duration in milliseconds; at most 100 are kept per sweep.
    void Succeeded(double durationMs);
    void Failed();
    // Append the counts (name + "Succeeded", name + "Failed") or the
    // durations to the record, and reset them.
    void LogAMDValues(IXMLDOMElement* record);
    void LogPMDValues(IXMLDOMElement* record);

private:
    friend class CGMDLogger;

    CString m_strName;
    bool m_bAvailability;
    bool m_bPerformance;
    int m_nSucceeded = 0;
    int m_nFailed = 0;
    RG<double> m_durations;
};
