// CFilePipe: the server end of an outbound message pipe. A pipe name such as
// \\.\pipe\log is a Unix-domain socket of that leaf name in the runtime
// folder; only the owning user and, when one is set, the reader group may
// connect. One reader at a time; each write is one message.
#pragma once

#include "platform/cstring.h"
#include "platform/sysids.h"

class CFilePipe {
public:
    CFilePipe() = default;
    CFilePipe(const CFilePipe&) = delete;
    CFilePipe& operator=(const CFilePipe&) = delete;
    ~CFilePipe() { Close(); }

    // False when the pipe cannot be created or is already served by another
    // pipe of that name (errno tells why). Does not wait for a reader.
    bool Open(CString name);
    bool IsOpen() const { return m_listen >= 0; }
    // Closes the pipe and removes its socket; never throws.
    void Close();

    // Takes a waiting reader without blocking; true while a reader is connected.
    bool ConnectReader();
    bool HasReader() const { return m_reader >= 0; }

    // The low eight bits of each character, at most 4096 bytes, as one write.
    // Throws CFileException* when the reader has gone (the reader is dropped,
    // so that the next one may connect).
    void WriteString(const CString& text);
    void Write(const void* data, unsigned count);

    const CString& GetFilePath() const { return m_name; }
    // The socket file that stands for a pipe name.
    static CString SocketPath(const CString& name);
    // The folder of the pipes' sockets: $LUMIVUE_ROOT/run, else
    // $XDG_RUNTIME_DIR/lumivue, else /tmp/lumivue-<uid>.
    static CString RuntimeDir();
    // The group whose members may read the pipes opened afterwards besides
    // the owner; NPlat::kNoUnixGroup (the default) admits the owner only.
    static void SetReaderGroup(NPlat::UnixGroupId group);

private:
    bool Admits(int fd) const;

    int m_listen = -1;
    int m_reader = -1;
    int m_lock = -1;
    NPlat::UnixGroupId m_group = NPlat::kNoUnixGroup;
    CString m_name;
    std::string m_socketPath;
};
