/*
 * Launches a child program and keeps its handles, identifiers and redirect files until
 * destruction. Construction only stores names and flags; the constructor that takes file names
 * also turns redirection on. Start then opens the files before it spawns, so a file that cannot be
 * opened means that no child is created. It returns false on every failure and leaves the handles
 * null, which is how GetExitCode knows that nothing was started.
 */
#include "basecraft/process.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/exception.h"
#include "platform/process.h"
#include "platform/sync.h"

CGProcess::CGProcess(CString commandLine, CString directory, CString inFile, CString outFile, CString errFile)
    : m_commandLine(std::move(commandLine)), m_directory(std::move(directory)), m_inFileName(std::move(inFile)),
      m_outFileName(std::move(outFile)), m_errFileName(std::move(errFile)), m_redirect(true) {}

CGProcess::CGProcess(CString commandLine, CString directory, bool inheritHandles)
    : m_commandLine(std::move(commandLine)), m_directory(std::move(directory)), m_inheritHandles(inheritHandles) {}

CGProcess::~CGProcess() {
    // The child's first thread has no handle of its own here; both closes
    // report as they would for a process that never started.
    if (!m_thread || !NPlat::CloseHandle(m_thread)) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10611, NGEventLog::CMessage(L"Failed to close process thread handle"));
    }
    if (!m_process || !NPlat::CloseHandle(m_process)) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10612, NGEventLog::CMessage(L"Failed to close process handle"));
    }
    // Start leaves the files it opened in place on success and failure alike, so they are given up
    // here.
    m_inFile.Abort();
    m_outFile.Abort();
    m_errFile.Abort();
}

bool CGProcess::Start(bool hidden) {
    (void)hidden;
    NPlat::SSpawn spawn;
    spawn.commandLine = m_commandLine;
    spawn.directory = m_directory;
    spawn.inheritHandles = m_inheritHandles;
    spawn.detached = true;
    if (m_redirect) {
        // The temporary name goes into m_outFileName, so GetOutputFileName reports it and the
        // comparison with the error file's name below sees it too.
        if (m_outFileName.IsEmpty()) {
            if (!m_tempOut.Create(m_directory, L"cmd", CString())) return false;
            m_outFileName = m_tempOut.GetName();
        }
        if (!m_outFile.Open(m_outFileName, CFile::modeCreate | CFile::modeWrite)) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10613,
                                NGEventLog::CMessage(L"%1: failed to create output file for process: %2")
                                    << m_outFileName << m_commandLine);
            return false;
        }
        // With "a.log" for both names, or no error name, this is false and both streams get one
        // descriptor, hence one file position. Two separate opens would each write from their own
        // position and overwrite each other.
        const bool ownErr = !m_errFileName.IsEmpty() && m_errFileName != m_outFileName;
        if (ownErr && !m_errFile.Open(m_errFileName, CFile::modeCreate | CFile::modeWrite)) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10614,
                                NGEventLog::CMessage(L"%1: failed to create error file for process: %2")
                                    << m_errFileName << m_commandLine);
            return false;
        }
        if (!m_inFileName.IsEmpty() && !m_inFile.Open(m_inFileName, CFile::modeRead)) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10615,
                                NGEventLog::CMessage(L"%1: failed to open input file for process: %2")
                                    << m_inFileName << m_commandLine);
            return false;
        }
        // Without an input file, -1 is passed in place of a descriptor.
        spawn.stdinFd = m_inFile.IsOpen() ? m_inFile.Handle() : -1;
        spawn.stdoutFd = m_outFile.Handle();
        spawn.stderrFd = ownErr ? m_errFile.Handle() : m_outFile.Handle();
    }
    const NPlat::UnixProcessId pid = NPlat::Spawn(spawn);
    if (pid < 0) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10616,
                            NGEventLog::CMessage(L"Failed to start process %1") << NGUtil::FormatLastError());
        return false;
    }
    // Both handles stand for the same child. The second is a duplicate so that the destructor can
    // close each by itself, and the pid serves as both identifiers.
    m_process = NPlat::CreateProcessHandle(pid);
    m_thread = NPlat::DuplicateHandle(m_process);
    m_processId = static_cast<DWORD>(pid);
    m_threadId = static_cast<DWORD>(pid);
    return true;
}

bool CGProcess::GetExitCode(DWORD* exitCode) const {
    return m_process && NPlat::GetExitCodeProcess(m_process, exitCode);
}
