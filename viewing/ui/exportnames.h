// NViewExport: the file names and file writing of the viewer's image and AVI
// export: unique names in an export folder, thumbnail names, extensions.
#pragma once

#include "platform/cstring.h"

class CFileStore;
class CGUID;

namespace NViewExport {

// Image types of "ExportImgType" and "ExportImgThumbnail".
enum EType : int { typeNone = 0, typeJPEG = 1, typeTIFF = 2, typeBitmap = 3, typeDICOM = 4 };

// "jpg", "tif", "bmp", "dcm"; empty for any other type.
CString GetExportExtension(int type);
// The type of a path's extension (letter case aside, "jpeg" and "tiff" too); 0 for another.
int GetTypeOfPath(const CString& path);
// The save dialog's filter: JPEG, TIFF, bitmap, DICOM.
CString GetImageFilter();

// The first free "<folder>/<uid>-<n>.<extension>" from n = 1 ("<uid>avi-<n>.avi"
// for AVI files). The UID names files, so only a valid DICOM UID (digits and
// dots, at most 64 characters) is used; empty for any other, and nothing may
// be written then.
CString MakeExportFileName(CString folder, const CGUID& studyUID, const CString& extension);
// The path without its extension, "_small." and the type's extension.
CString MakeThumbnailFileName(const CString& path, int type);
// The encoded bytes of the store into a new file; errors 32283 to 32285.
bool WriteFileStore(const CFileStore& store, const CString& path);

} // namespace NViewExport
