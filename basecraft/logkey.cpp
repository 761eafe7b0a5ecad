// Configuring a log stream from its key: level, size limit, backups,
// outputs, the names of the file and pipe, and who else may read the pipe.
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "platform/acl.h"
#include "platform/pipe.h"

namespace NLogKey {
namespace {

// The group whose members may read the pipe besides its owner. An unknown
// group admits the owner only, and says so.
void SetPipeReaderGroup(const CString& name) {
    NPlat::UnixGroupId group = NPlat::kNoUnixGroup;
    if (!name.IsEmpty() && !NPlat::LookupGroupId(name, &group)) {
        group = NPlat::kNoUnixGroup;
        CGLogStream::WriteToApplicationLog(L"unknown log pipe group " + name + L": only the owner may read the pipe");
    }
    CFilePipe::SetReaderGroup(group);
}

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
    if (outputs.IsSet(CGLogStream::PIPE)) {
        SetPipeReaderGroup(k.GetTagCString(L"PipeGroup", CString(), false, false));
        return s.SetPipeName(k.GetTagCString(L"PipeName", CString(), true, false));
    }
    return true;
}

} // namespace

bool InitLogging(const CGKey& key, CGLogStream* stream) { return InitFromSubKey(key, stream, L"Logging"); }

bool InitPerformanceLogging(const CGKey& key, CGLogStream* stream) {
    return InitFromSubKey(key, stream, L"Performance");
}

} // namespace NLogKey
