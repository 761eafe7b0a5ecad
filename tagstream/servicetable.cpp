/*
 * Turns service.xml into lookup lists when a getter is first called and answers later calls from
 * them. The constructor walks the service classes, files their accepted SOP classes and ties each
 * of these to its service class's list of transfer syntaxes. The getters return references into
 * the table. Loading also registers the names of the listed SOP classes through AddUIDDescr, a
 * side effect outside the table.
 */
#include "tagstream/servicetable.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "tagstream/definitionfile.h"
#include "tagstream/dictionary.h"
#include "tagstream/resourcenotfound.h"

#include <map>
#include <memory>
#include <vector>

namespace NDcm {

namespace {

class CServiceClassTable {
public:
    explicit CServiceClassTable(IXMLDOMDocument* document);

    RG<CGUID> m_storage;
    RG<CGUID> m_find;
    RG<CGUID> m_all;
    // Points into m_syntaxes.
    std::map<CGUID, const RG<CGUID>*> m_syntaxesOf;
    // Each list has its own allocation, so the pointers in m_syntaxesOf stay good when this vector
    // grows.
    std::vector<std::unique_ptr<RG<CGUID>>> m_syntaxes;
};

CServiceClassTable::CServiceClassTable(IXMLDOMDocument* document) {
    IXMLDOMNodeListPtr classes = document->selectNodes(L"service:service_class_list/service:service_class");
    for (IXMLDOMNodePtr serviceClass = classes->nextNode(); serviceClass; serviceClass = classes->nextNode()) {
        const CString name = NGXml::GetAttribute(serviceClass, L"name", true);
        const bool storage = name.CompareNoCase(L"storage") == 0;
        const bool find = name.CompareNoCase(L"find") == 0;
        m_syntaxes.push_back(std::make_unique<RG<CGUID>>());
        RG<CGUID>* syntaxes = m_syntaxes.back().get();

        IXMLDOMNodeListPtr sops = serviceClass->selectNodes(L"service:sop");
        for (IXMLDOMNodePtr sop = sops->nextNode(); sop; sop = sops->nextNode()) {
            const CGUID uid(NGXml::GetAttribute(sop, L"uid", true));
            if (!uid.IsValid()) continue;
            // Every class listed gets its name, accepted or not.
            AddUIDDescr(uid, NGXml::GetAttribute(sop, L"name", true));
            if (NGXml::GetAttribute(sop, L"accept", true) != L"yes") continue;
            m_all.Add(uid);
            if (storage) m_storage.Add(uid);
            if (find) m_find.Add(uid);
            // The list is still empty here and fills below, which the map sees through the
            // pointer. For a SOP class accepted under two service classes the later entry wins,
            // and GetTSTable returns that one's syntaxes.
            m_syntaxesOf[uid] = syntaxes;
        }
        IXMLDOMNodeListPtr tss = serviceClass->selectNodes(L"service:ts");
        for (IXMLDOMNodePtr ts = tss->nextNode(); ts; ts = tss->nextNode()) {
            const CGUID uid(NGXml::GetAttribute(ts, L"uid", true));
            if (!uid.IsValid() || NGXml::GetAttribute(ts, L"accept", true) != L"yes") continue;
            bool known = false;
            // Repeats are dropped and file order is kept: A, B, A gives A, B.
            for (const CGUID& have : *syntaxes) known = known || have == uid;
            if (!known) syntaxes->Add(uid);
        }
    }
}

CProcessTable<CServiceClassTable> g_table;

const CServiceClassTable& Table() {
    return g_table.Get([] {
        const CString path = NGUserInfo::GetApplicationDataURL() + L"\\service.xml";
        try {
            IXMLDOMDocument2Ptr document = LoadDefinitionFile(path, false, true, L"service", kServiceNamespace);
            // The table is built inside the try as well, so a COM error during the walk is logged
            // and converted just like one from loading.
            return std::make_unique<const CServiceClassTable>(document);
        } catch (_com_error& e) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10383,
                                NGEventLog::CMessage(L"internal error: %1: while loading/compiling %2") << e << path);
            throw CGResourceNotFoundException(path);
        }
    });
}

} // namespace

const RG<CGUID>& GetStorageSopClassTable() { return Table().m_storage; }
const RG<CGUID>& GetFindSopClassTable() { return Table().m_find; }
const RG<CGUID>& GetSopClassTable() { return Table().m_all; }

const RG<CGUID>& GetTSTable(CGUID sopClass) {
    // Static because a reference to it is returned; being outside the table, it outlasts a reset.
    // An empty list can also come from an accepted SOP class whose service class has no accepted
    // syntax.
    static const RG<CGUID> none;
    const CServiceClassTable& table = Table();
    auto it = table.m_syntaxesOf.find(sopClass);
    return it == table.m_syntaxesOf.end() ? none : *it->second;
}

void ResetServiceTables() { g_table.Reset(); }

} // namespace NDcm
