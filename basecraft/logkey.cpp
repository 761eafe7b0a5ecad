// Configuring a log stream from its key: level, size limit, backups,
// outputs and the names of the file and pipe.
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/logstream.h"

namespace NLogKey {
namespace {

bool InitFromSubKey(const CGKey& key, CGLogStream* stream, const wchar_t* subKey) {
    CGLogStream& s = stream ? *stream : g_logstrm;
    CGKey k;
    if (!k.Open(key, subKey, false)) {
        // The same words for both sub-keys.
        CGLogStream::WriteToApplicationLog(L"failed to open Logging key");
        return false;
    }
    // Defaults are not written back.
    s.SetLevel(ToLevel(k.GetTagCString(L"Level", L"ALL", false, false)));
    s.SetSizeMac(k.GetTagInt(L"MaxSize", 1024, false));
    CString backupDir = k.GetTagCString(L"BackupDir", CString(), true, false);
    if (!backupDir.IsEmpty()) backupDir = NGFileUtils::GetNormalizedPath(backupDir);
    s.SetBackupDir(backupDir);
    s.SetMaxBackupCount(k.GetTagInt(L"BackupCount", 10, 0, 100, false));
    const CBitMaskT<CGLogStream::EType> outputs = ToType(k.GetTagCString(L"LogType", L"TRACE", true, false));
    s.SetType(outputs);
    if (outputs.IsSet(CGLogStream::FILE) && !s.SetFileName(k.GetTagCString(L"FileName", CString(), true, false)))
        return false;
    if (outputs.IsSet(CGLogStream::PIPE)) return s.SetPipeName(k.GetTagCString(L"PipeName", CString(), true, false));
    return true;
}

} // namespace

bool InitLogging(const CGKey& key, CGLogStream* stream) { return InitFromSubKey(key, stream, L"Logging"); }

bool InitPerformanceLogging(const CGKey& key, CGLogStream* stream) { return InitFromSubKey(key, stream, L"Performance"); }

} // namespace NLogKey
