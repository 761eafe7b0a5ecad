// The shared part of the BMP and TIFF codecs: fields, row addressing and
// writing a file so that it appears only when complete.
#include "basecraft/bmpfile_base.h"

#include "basecraft/eventlog.h"
#include "basecraft/memfile.h"
#include "platform/cruntime.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/fileops.h"
#include "platform/folderhandle.h"
#include "platform/lasterror.h"
#include "platform/ospath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

int CGFileFormat::CheckFile(const void*, std::size_t) { return 1; }

void CGFileFormat::SetColorTable(const RGBQUAD* table, int count) {
    m_colorTable.RemoveAll();
    for (int i = 0; table && i < count; ++i) m_colorTable.Add(table[i]);
}

std::size_t CGFileFormat::GetImageDataSize() const {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 0;
    return static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) *
           static_cast<std::size_t>(GetBytesPerPixel());
}

std::size_t CGFileFormat::GetRowStride() const {
    if (m_nPadding <= 0 || m_nWidth <= 0 || m_nBitsPerPixel <= 0) return 0;
    const std::size_t padding = static_cast<std::size_t>(m_nPadding);
    const std::size_t bytes = static_cast<std::size_t>(m_nBitsPerPixel) * static_cast<std::size_t>(m_nWidth) / 8;
    return (bytes + padding - 1) / padding * padding;
}

bool CGFileFormat::CheckImageData(const wchar_t* what) {
    const std::size_t stride = GetRowStride();
    const std::size_t rowBytes = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(GetBytesPerPixel());
    if (!m_pImageData || m_nWidth <= 0 || m_nHeight <= 0 || stride < rowBytes ||
        (static_cast<std::size_t>(m_nHeight) - 1) * stride + rowBytes > m_nImageDataSize) {
        SetMsgLastError(CString(what) + L": image data missing or smaller than the image");
        return false;
    }
    return true;
}

const BYTE* CGFileFormat::GetFirstByteOfRow(int row) const {
    if (!m_pImageData || row < 0 || row >= m_nHeight) return nullptr;
    const int stored = m_bTopDown ? row : m_nHeight - row - 1;
    return static_cast<const BYTE*>(m_pImageData) + static_cast<std::size_t>(stored) * GetRowStride();
}

int CGFileFormat::Fail(DWORD code, const CString& text) {
    SetMsgLastError(text);
    NPlat::SetLastError(code);
    return 0;
}

bool CGFileFormat::OpenWriteFile(CFile* file, const CString& path) { return OpenWriteFileAs(file, path, path); }

// Opens openPath; folder handling and messages are those of path, which lies
// in the same folder.
bool CGFileFormat::OpenWriteFileAs(CFile* file, const CString& openPath, const CString& path) {
    const UINT mode = CFile::modeCreate | CFile::modeWrite | CFile::typeBinary;
    if (!file->Open(openPath, mode)) {
        const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
        if (slash > 0) {
            const CString folder = path.Left(slash);
            if (NPlat::MakeFolder(NPlat::OsPath(folder).c_str())) {
                if (NGEventLog::IsBeingLogged(NGEventLog::Information))
                    NGEventLog::Log(NGEventLog::Information, 10569,
                                    NGEventLog::CMessage(L"Created directory \"%1\"") << folder);
                file->Open(openPath, mode);
            }
        }
    }
    if (!file->IsOpen()) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10570, NGEventLog::CMessage(L"Could not create \"%1\"") << path);
        return false;
    }
    return true;
}

int CGFileFormat::WriteFile(const CString& path) {
    static std::atomic<unsigned> s_serial{0};
    CString temp;
    temp.Format(L"%s.%d-%u.part", path, static_cast<int>(NPlat::CurrentProcessId()), ++s_serial);
    CFile file;
    if (!OpenWriteFileAs(&file, temp, path)) return 0;
    int result = 0;
    try {
        result = WriteFile(&file);
        if (result) {
            file.Close();
            CFile::Rename(temp, path);
        }
    } catch (CFileException* e) {
        const int err = e->m_lOsError;
        e->Delete();
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10570, NGEventLog::CMessage(L"Could not create \"%1\"") << path);
        SetMsgLastError(L"Could not create " + path);
        errno = err;
        result = 0;
    }
    if (!result) {
        const int err = errno;
        file.Abort();
        NPlat::RemoveFile(NPlat::OsPath(temp));
        errno = err;
    }
    return result;
}

int CGFileFormat::WriteFileIn(const NPlat::CFolderHandle& folder, const CString& relative) {
    CMemFile2 image;
    try {
        if (!WriteFile(&image)) return 0;
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    const int error = folder.WriteFile(relative.ToUtf8(), image.GetData(), static_cast<std::size_t>(image.GetLength()));
    if (error) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10570, NGEventLog::CMessage(L"Could not create \"%1\"") << relative);
        SetMsgLastError(L"Could not create " + relative);
        errno = error;
        return 0;
    }
    return 1;
}
