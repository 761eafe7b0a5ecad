// CGProcess: starts a child program with a command line and a working
// directory, plainly or with its standard input, output and error bound to
// files, and keeps the child's handle and identifiers.
#pragma once

#include "basecraft/fileutils.h"
#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/types.h"

class CGProcess {
public:
    // Redirected: standard output into outFile (a temporary "cmd" file in the
    // working directory when empty), standard error into errFile (or with the
    // output when empty or the same name), standard input from inFile.
    CGProcess(CString commandLine, CString directory, CString inFile, CString outFile, CString errFile);
    CGProcess(CString commandLine, CString directory, bool inheritHandles);
    CGProcess(const CGProcess&) = delete;
    CGProcess& operator=(const CGProcess&) = delete;
    // Closes the handles and files and deletes a temporary output file; the
    // child is neither waited for nor ended.
    ~CGProcess();

    // hidden has no meaning without windows; the child gets no terminal
    // input and a session of its own either way.
    bool Start(bool hidden);

    operator void*() const { return m_process; }
    DWORD GetProcessID() const { return m_processId; }
    DWORD GetThreadID() const { return m_threadId; }
    // The ended child's exit status, STILL_ACTIVE while it runs; false
    // before Start.
    bool GetExitCode(DWORD* exitCode) const;
    // The output file's name (the temporary one once Start made it).
    CString GetOutputFileName() const { return m_outFileName; }

private:
    void* m_process = nullptr;
    void* m_thread = nullptr;
    DWORD m_processId = 0;
    DWORD m_threadId = 0;
    CString m_commandLine;
    CString m_directory;
    CString m_inFileName;
    CString m_outFileName;
    CString m_errFileName;
    bool m_inheritHandles = true;
    bool m_redirect = false;
    CGTempFileName m_tempOut;
    CFile m_inFile;
    CFile m_outFile;
    CFile m_errFile;
};
