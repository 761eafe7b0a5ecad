// A folder held open, so that what is written in it stays in it even when
// its path is swapped for a link meanwhile: names are taken relative to the
// open folder and no link on their way is followed.
#pragma once

#include <cstddef>
#include <string>

namespace NPlat {

class CFolderHandle {
public:
    CFolderHandle() = default;
    CFolderHandle(const CFolderHandle&) = delete;
    CFolderHandle& operator=(const CFolderHandle&) = delete;
    ~CFolderHandle();

    // Opens the folder at path (an OS path); its last component must not
    // be a link (ENOTDIR). 0, or the system's error.
    int Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }

    // Writes the bytes as the file at relative ("/"-separated, below the
    // folder; missing folders on the way are made): under a temporary name
    // beside it first, then renamed over it, so that the file appears
    // complete or not at all. A link on the way or as the temporary name is
    // refused (ELOOP or ENOTDIR), and so are "..", an absolute or empty
    // name (EINVAL). 0, or the system's error, with no temporary file left.
    int WriteFile(const std::string& relative, const void* data, std::size_t size) const;

private:
    int m_fd = -1;
};

} // namespace NPlat
