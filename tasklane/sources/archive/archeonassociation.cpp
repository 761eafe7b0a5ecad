#include "tasklane/sources/archive/archeonassociation.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "svcbridge/protocolutils.h"
#include "tagstream/net/listener.h"
#include "tasklane/sources/source.h"

namespace NArcheonAssociation {

NDcm::CPresCtxt Context(const CGUID& sopClass) {
    RG<CGUID> syntaxes;
    syntaxes.Add(NDcm::uidTSExplicitLittleEndian);
    syntaxes.Add(NDcm::uidTSImplicitLittleEndian);
    return NDcm::CPresCtxt(sopClass, syntaxes);
}

std::unique_ptr<IDcmAssocRQ> Connect(const CSource& archive, bool logFailure) {
    const CString host = archive.GetHostname();
    const unsigned port = archive.GetPortNumber();
    std::unique_ptr<IDcmAssocRQ> association = IDcmListener::CreateAssocRQ(host, port, ref_ptr<IDcmFeedback>());
    if (!association && logFailure)
        NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
            return NGEventLog::CMessage(L"failed to establish a connection with: %1 : %2") << host << port;
        });
    return association;
}

bool Request(IDcmAssocRQ* association, const CSource& archive, const RG<NDcm::CPresCtxt>& proposals) {
    const CString called = archive.GetAETitle();
    if (association->Request(called, NSProtocolUtils::GetOwnAETitle(), proposals)) return true;
    NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
        return NGEventLog::CMessage(L"%1 : failed to establish association with %2 at %3")
               << association->GetResult() << called << archive.GetHostname();
    });
    return false;
}

} // namespace NArcheonAssociation
