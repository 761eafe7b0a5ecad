/*
 * Splits the configured database pipe path into the two halves a "Local" source uses, and stores
 * source lists as registry lines. GetDefaultPipename gives the part behind the server and reads
 * the registry at each call, while GetLocalHostname gives the server and keeps its first answer
 * for the process. GetFullPipename joins the halves again. LoadSources and SaveSources leave the
 * line format to CSource.
 */
#include "tasklane/sources/sourceutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "tasklane/sources/source.h"

#include <mutex>

namespace {

const wchar_t* const kTypes[] = {L"Local", L"KXS", L"DICOM", L"DICOM_VOLUME", L"Archeon", L"PACS"};
const wchar_t* const kBuiltInPipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";
const wchar_t* const kPipeValue = L"DatabaseClientInterface";

void LogError(int id, const wchar_t* text) {
    NGEventLog::LogIf(NGEventLog::Error, id, NGEventLog::CMessage(text));
}

} // namespace

namespace NSource {

// The position in kTypes is the index, and the bound 6 here and in GetTypeFromIndex is its length.
// "OSTREL_QR" is not in the table and gives -1.
int GetTypeIndex(const CString& type) {
    for (int i = 0; i < 6; ++i)
        if (type == kTypes[i]) return i;
    return -1;
}

CString GetTypeFromIndex(int index) { return index >= 0 && index < 6 ? CString(kTypes[index]) : CString(); }

// The built-in path becomes "pipe\Ostrel2\Database\ClientInterface"; a value without two leading
// backslashes is returned whole.
CString GetDefaultPipename() {
    CString text = kBuiltInPipe;
    CGKey key;
    if (key.OpenVestral(L"Services", false, false)) text = key.GetTagCString(kPipeValue, CString(kBuiltInPipe));
    if (text.Left(2) != L"\\\\") return text;
    text = text.Mid(2);
    const int server = text.Find(L'\\');
    return server < 0 ? text : text.Mid(server + 1);
}

CString GetLocalHostname() {
    // Computed once; concurrent first calls compute the same text.
    static std::mutex lock;
    // Empty means not yet computed; the host stored below is at least ".", so the test holds.
    static CString cache;
    {
        std::lock_guard guard(lock);
        if (!cache.IsEmpty()) return cache;
    }
    CString host = L".";
    CGKey key;
    CString value;
    if (!key.OpenVestral(L"Services", false, false)) LogError(12773, L"Cannot open base Vestral registry key");
    if (!key.GetTagCString(&value, kPipeValue)) {
        LogError(12774, L"Cannot get Database pipe; using default");
    } else if (value.Left(2) == L"\\\\" && value.Left(3) != L"\\\\.") {
        // Only a "\\server\..." path names another computer.
        host = value.Mid(2);
        // "\\DBSRV\pipe\x" gives "DBSRV"; without a further backslash the whole rest is the host.
        const int cut = host.Find(L'\\');
        if (cut > 0) host = host.Left(cut);
        if (host.IsEmpty()) host = L".";
    }
    std::lock_guard guard(lock);
    cache = host;
    return cache;
}

// Meant for "Local", "KXS" and "OSTREL_QR", whose host and pipe are both set when valid.
CString GetFullPipename(const CSource& source) {
    const CString type = source.GetType();
    if (type == L"DICOM" || type == L"Archeon") return CString();
    return L"\\\\" + source.GetHostname() + L"\\" + source.GetPipename();
}

CString GetStringDisplay(const RGQ<CSource>& sources) {
    CString text;
    for (int i = 0; i < sources.GetSize(); ++i) text += (i ? L", " : L"") + sources[i]->GetDisplayString();
    return text;
}

bool LoadSources(RGQ<CSource>& sources, const CGKey& key, const CString& name) {
    RG<CString> lines;
    if (!key.GetTagRGCString(&lines, name.GetString())) return false;
    for (int i = 0; i < lines.GetSize(); ++i) {
        auto source = std::make_unique<CSource>(lines[i]);
        if (!source->IsValid()) return false;
        sources.Add(std::move(source));
    }
    return true;
}

// Validity is not checked: a typeless source becomes an empty line, at which LoadSources stops.
bool SaveSources(CGKey& key, const CString& name, const RGQ<CSource>& sources) {
    RG<CString> lines;
    for (int i = 0; i < sources.GetSize(); ++i) lines.Add(sources[i]->GetString());
    return key.SetTagRGCString(name.GetString(), lines);
}

} // namespace NSource
