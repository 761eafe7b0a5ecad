// The translation of query results: each is marked with where its study
// lies, asked of the local database service through one shared session.
#include "basecraft/gkey.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/rishandlers.h"

#include <mutex>

namespace NRisHandlers {
namespace {

constexpr NDcm::CTag kLocation{0x3109, 0x1010};
constexpr const wchar_t* kDefaultPipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";

// Splits "\\host\rest" into host and "\rest"; other texts leave host alone.
void SplitPipe(CString text, CString* host, CString* pipe) {
    if (text.Left(2) == L"\\\\") {
        text = text.Mid(2);
        const int slash = text.Find(L'\\');
        if (slash >= 0) {
            *host = text.Left(slash);
            text = text.Mid(slash);
        }
    }
    *pipe = text;
}

// The one session of all translations: made, and reconnected when it is
// not open, under the lock, as translations may come from several threads.
struct STranslationClient {
    std::mutex lock;
    ref_ptr<CSDB_Local_Client> client;
};

// Kept to the end of the process: a session closed by static destruction
// would outlive the session layer's own statics.
STranslationClient& Translation() {
    static auto* translation = new STranslationClient;
    return *translation;
}

} // namespace

bool GetDatabasePipe(CString* host, CString* pipe) {
    CGKey key;
    if (!key.OpenVestral(L"Services", false, false)) {
        NGEventLog::LogIf(NGEventLog::Error, 12772,
                          [] { return NGEventLog::CMessage(L"Cannot open base Vestral registry key"); });
        return false;
    }
    SplitPipe(key.GetTagCString(L"DatabaseClientInterface", kDefaultPipe, false, true), host, pipe);
    return true;
}

bool ProcessDcmSet(bool translate, const NDcm::CSet& result, NDcm::CSet* out) {
    if (!translate || result.FindTag(kLocation) != result.end()) return true;
    CString location = L"N/A";
    const CGUID study = result.GetUID(NDcm::tagStudyInstanceUID);
    if (study.IsValid() && CGUID::IsValidDicomUID(study)) {
        STranslationClient& translation = Translation();
        std::lock_guard guard(translation.lock);
        if (!translation.client) translation.client = ref_ptr<CSDB_Local_Client>(new CSDB_Local_Client());
        if (translation.client->GetStatus() != CSProtocol::statusOpen) {
            CString host = L".", pipe;
            if (!GetDatabasePipe(&host, &pipe)) {
                NGEventLog::LogIf(NGEventLog::Error, 12745,
                                  [] { return NGEventLog::CMessage(L"Cannot get Database pipe; using default"); });
                host = L".";
                SplitPipe(kDefaultPipe, &host, &pipe);
            }
            const CString name = L"\\\\" + host + pipe;
            if (translation.client->Open(CSProtocol::typeNamedPipe, name.GetString(), 1000) != 1) {
                NGEventLog::LogIf(NGEventLog::Error, 12746, [] {
                    return NGEventLog::CMessage(L"Could not open connection with database service (ProcessDcmSet)");
                });
                return false;
            }
        }
        CString file;
        location = translation.client->GetFilename(study, &file) && !file.IsEmpty() ? L"Local" : L"Archive";
    }
    if (out) NListTags::PutPrivate(out, kLocation, location);
    return true;
}

} // namespace NRisHandlers
