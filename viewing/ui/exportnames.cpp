#include "viewing/ui/exportnames.h"

#include "basecraft/eventlog.h"
#include "basecraft/filestore.h"
#include "basecraft/fileutils.h"
#include "basecraft/guid.h"
#include "basecraft/sysutil.h"
#include "platform/exception.h"
#include "platform/file.h"

#include <vector>

namespace NViewExport {

namespace {
constexpr int kLogNoStore = 32283, kLogCreate = 32284, kLogWrite = 32285;
}

CString GetExportExtension(int type) {
    switch (type) {
    case typeJPEG: return L"jpg";
    case typeTIFF: return L"tif";
    case typeBitmap: return L"bmp";
    case typeDICOM: return L"dcm";
    default: return CString();
    }
}

int GetTypeOfPath(const CString& path) {
    CString extension = NGFileUtils::GetExtension(path);
    extension.MakeLower();
    if (extension.GetLength() > 0 && extension[0] == L'.') extension = extension.Mid(1);
    if (extension == L"jpg" || extension == L"jpeg") return typeJPEG;
    if (extension == L"tif" || extension == L"tiff") return typeTIFF;
    if (extension == L"bmp") return typeBitmap;
    if (extension == L"dcm") return typeDICOM;
    return typeNone;
}

CString GetImageFilter() {
    return L"JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|TIFF (*.tif;*.tiff)|*.tif;*.tiff|32-bit Bitmap (*.bmp)|*.bmp|"
           L"DICOM (*.dcm)|*.dcm||";
}

CString MakeExportFileName(CString folder, const CGUID& studyUID, const CString& extension) {
    if (!CGUID::IsValidDicomUID(studyUID)) return CString();
    CString base = studyUID.ToString();
    if (extension == L"avi") base += L"avi";
    if (folder.IsEmpty() || (folder.Right(1) != L"\\" && folder.Right(1) != L"/")) folder += L"/";
    for (int n = 1;; ++n) {
        CString candidate;
        candidate.Format(L"%s%s-%d.%s", folder.GetString(), base.GetString(), n, extension.GetString());
        if (!NGFileUtils::IsFile(candidate)) return candidate;
    }
}

CString MakeThumbnailFileName(const CString& path, int type) {
    return NGFileUtils::RemoveExtension(path) + L"_small." + GetExportExtension(type);
}

bool WriteFileStore(const CFileStore& store, const CString& path) {
    if (!store.HasFile()) {
        NGEventLog::Log(NGEventLog::Error, kLogNoStore,
                        NGEventLog::CMessage(L"%1: export of image failed: could not create filestore") << path);
        return false;
    }
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        NGEventLog::Log(NGEventLog::Error, kLogCreate,
                        NGEventLog::CMessage(L"%1: export of image failed: could not create file, reason %2")
                            << path << NGUtil::FormatLastError());
        return false;
    }
    try {
        std::vector<BYTE> bytes(store.GetLength());
        const BYTE* data = store.GetData();
        if (!data) {
            store.Read(bytes.data());
            data = bytes.data();
        }
        file.Write(data, store.GetLength());
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        NGEventLog::Log(NGEventLog::Error, kLogWrite,
                        NGEventLog::CMessage(L"%1: export of image failed: could not write file, reason %2")
                            << path << NGUtil::FormatLastError());
        return false;
    }
    return true;
}

} // namespace NViewExport
