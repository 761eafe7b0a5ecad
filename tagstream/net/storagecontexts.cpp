#include "tagstream/net/storagecontexts.h"

#include "tagstream/net/assoc.h"
#include "tagstream/net/presctxt.h"
#include "tagstream/servicetable.h"

void NDcm::AcceptStorageContexts(IDcmAssocAC* assoc) {
    const CGUID deflated(L"1.2.840.10008.1.2.1.99");
    for (int i = 0; i < assoc->GetPresCtxtCount(); ++i) {
        const CPresCtxt* proposal = assoc->GetPresCtxt(i);
        if (!proposal) continue;
        RG<CGUID> accepted;
        for (const CGUID& ts : GetTSTable(proposal->m_abstractSyntax))
            if (ts != deflated) accepted.Add(ts);
        assoc->AcceptPresCtxt(i, accepted);
    }
}
