// CClientPACS as a source client: opening a session for the source's
// worklist, queries with the PACS's "no results" answers, the loaders of
// on-line studies, the fetch of studies that are not, and the saver with
// its prepared status update.
#include "tasklane/sources/pacs/clientpacs.h"

#include "archlink/session/kelvisession.h"
#include "archlink/session/nexdatarequest.h"
#include "archlink/session/pacsexception.h"
#include "authority/authority.h"
#include "authority/permission.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "modelcore/study.h"
#include "modelcore/studyloader.h"
#include "orderlink/risitems.h"
#include "orderlink/studydeleter.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tasklane/sources/pacs/pacsconnectionmgr.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacsstudysaver.h"
#include "tasklane/sources/pacs/pacsstudyloaderimpl.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"

namespace {

// Demands the roles; a refusal shows the standard box.
bool DemandPacsRoles(const wchar_t* roles) {
    if (CPrincipalPermission(roles).Demand()) return true;
    // The box is the only trace a refusal leaves here: the callers return false or null without
    // logging anything.
    NPrincipalPermissionUtils::DisplayNotAuthorizedMessage();
    return false;
}

} // namespace

bool CClientPACS::HasViewPermission() { return NConnectionQuery::HasViewPermission(); }

bool CClientPACS::Authenticate() { return NConnectionQuery::Authenticate(); }

bool CClientPACS::Close() {
    // Also fine when no session is held. The query template and lookup table stay behind until the
    // next Open replaces them, so IsOpen must go by the session alone.
    m_session.reset();
    return true;
}

bool CClientPACS::Open() {
    try {
        // Asked before the open check, so a user who has lost the view permission gets false even
        // while a session is still held.
        if (!HasViewPermission()) return false;
        // An open client keeps its session; only after Close does this method log on again.
        if (IsOpen()) return true;
        // Held in a local until the template and the lookup table are both there. Every early
        // return or exception below destroys it, so the client never counts as open with half its
        // data.
        std::unique_ptr<CKelviSession> session = CPACSConnectionMgr::Instance()->GetSession();
        if (!session) {
            NGEventLog::LogIf(NGEventLog::Error, 13435,
                              [] { return NGEventLog::CMessage(L"Could not create connection with PACS"); });
            return false;
        }
        m_queryTemplate =
            NPacsUtils::CreateWorklistQueryTemplate(session->GetLogonResponseTBR(), m_source.GetPacsWlID());
        // The user is not offered the worklist (logged there): the session goes, logging off.
        if (!m_queryTemplate) return false;
        // A table that cannot be loaded mostly arrives as _com_error in the handler below (13437);
        // either way the session has not been handed over yet and is released.
        if (!LoadLookupTable()) return false;
        // Last step on purpose: from here IsOpen is true, and queries may rely on the template and
        // the table.
        m_session = std::move(session);
        return true;
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Warning, 13436, [&] {
            return NGEventLog::CMessage(L"An exception occurred while trying to connect to PACS: %1") << e;
        });
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13437, [&] {
            return NGEventLog::CMessage(L"COM error occurred while trying to connect to PACS: %1") << e;
        });
    }
    return false;
}

bool CClientPACS::Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int /*maxReplies*/) {
    // Tested before the roles, so a closed client or a logged-off user gets a quiet false and no
    // message box.
    if (!CAuthority::Instance()->IsAuthenticated() || !IsOpen()) return false;
    if (!DemandPacsRoles(kReadRoles)) return false;
    try {
        return QueryByLevel(keys, results);
    } catch (const CPACSRequestFailed& e) {
        // The PACS says "nothing found" (10) or "too many to list" (24) by failing the request.
        if (e.GetHise() == 10 || e.GetHise() == 24) {
            NGEventLog::LogIf(NGEventLog::Information, 13438, [&] {
                return NGEventLog::CMessage(L"PACS query did not return any results: %1") << e;
            });
            m_limitedResult = true;
            // Success, although nothing was listed: CMgrDBClient closes a client whose query fails
            // and ends the whole query there. Code 24 therefore gives true with the limited flag
            // set, while any other code is logged as 13439 and gives false.
            return true;
        }
        NGEventLog::LogIf(NGEventLog::Warning, 13439,
                          [&] { return NGEventLog::CMessage(L"PACS query failed: %1") << e; });
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13440,
                          [&] { return NGEventLog::CMessage(L"COM error occurred during KELVI query: %1") << e; });
    }
    return false;
}

std::unique_ptr<CDStudyLoader> CClientPACS::CreateStudyLoader(ref_ptr<IRisBase> item) {
    if (!DemandPacsRoles(kReadRoles)) return nullptr;
    // Declared outside the try block so that both handlers can name the study; it is still empty
    // in their message when the failure came before the reference was read.
    CString nodeRef;
    try {
        // A reference to the item's own set, not a copy: what is inserted below stays with the
        // item.
        NDcm::CSet& set = item->GetDcmSet();
        // A near-line study has to be fetched before it can be loaded.
        if (NPacsUtils::IsNotOnline(set)) return nullptr;
        nodeRef = set.GetString(NPacsTags::kNodeRef);
        if (nodeRef.IsEmpty()) {
            const CGUID studyUid = set.GetUID(NPacsTags::kStudyInstanceUid);
            // The PACS is asked only when the item carries no reference. On a closed client
            // Session raises E_POINTER here, which ends in the _com_error handler and a null
            // loader.
            nodeRef = Session().ToNodeRef(studyUid);
            if (nodeRef.IsEmpty()) {
                NGEventLog::LogIf(NGEventLog::Information, 13444, [&] {
                    return NGEventLog::CMessage(L"Empty noderef for the pacs studyloader for study with uid %1")
                           << studyUid.ToString();
                });
                return nullptr;
            }
            // Kept, so that the item's later loads and queries ask the PACS no more.
            set.InsertValue(NPacsTags::kNodeRef, nodeRef);
        }
        // Must follow the settling of the node reference: these keys and the GetStudyData call
        // after them are both made from the set, and GetStudyData finds the study by the reference
        // in it.
        std::unique_ptr<NDcm::CSet> studyKeys = NPacsUtils::CreateStudyKeys(set);
        IXMLDOMNodePtr studyData = GetStudyData(set);
        if (!studyData) {
            NGEventLog::LogIf(NGEventLog::Error, 13445,
                              [] { return NGEventLog::CMessage(L"Could not query for studydata"); });
            return nullptr;
        }
        IXMLDOMNodePtr examNotes;
        if (NPacsUtils::HasExamNotes(set)) {
            // Exam notes are optional: when the request fails, 13446 is logged and the loader is
            // still created, with null notes. Missing study data, in contrast, ends the attempt
            // above.
            examNotes = RequestExamNotes(nodeRef);
            if (examNotes) {
                IXMLDOMDocument2Ptr owner(examNotes->get_ownerDocument());
                // Setting SelectionNamespaces replaces the whole list, so the old declarations are
                // read first and the ps prefix is appended. Without the old text, XPath queries
                // using the earlier prefixes would fail on this document.
                CString namespaces = owner->getProperty(L"SelectionNamespaces");
                namespaces += L" xmlns:ps='" + NNexdata::GetProductNamespace() + L"'";
                owner->setProperty(L"SelectionNamespaces", namespaces);
            } else {
                NGEventLog::LogIf(NGEventLog::Error, 13446, [&] {
                    return NGEventLog::CMessage(L"Could not retrieve exam notes for study with noderef: %1")
                           << nodeRef;
                });
            }
        }
        // The loader receives this client as a plain pointer and takes over the study keys; the
        // client has to outlive its use of that pointer.
        return std::make_unique<CPacsStudyLoaderImpl>(studyData, examNotes, std::move(studyKeys), this);
    } catch (const CPACSRequestFailed& e) {
        NGEventLog::LogIf(NGEventLog::Warning, 13447, [&] {
            return NGEventLog::CMessage(L"PACS: failed to load study %1: %2") << nodeRef << e;
        });
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13448, [&] {
            return NGEventLog::CMessage(L"PACS: failed to load study %1: %2") << nodeRef << e;
        });
    }
    return nullptr;
}

std::unique_ptr<CRStudyDeleter> CClientPACS::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    item = ref_ptr<IRisBase>();
    // No deleter for any item: studies cannot be deleted through this client, and CMgrDBClient
    // goes on to the next client's answer.
    return nullptr;
}

bool CClientPACS::Fetch(const RGR<IRisStudy>& studies) {
    if (!DemandPacsRoles(kReadRoles)) return false;
    try {
        // Runs before any request, so a false here means that the PACS has been asked for nothing.
        if (!IExamNotesEventHandler::DisplayFetchStudies(studies)) return false;
        for (int i = 0; i < studies.GetSize(); ++i) {
            // A study without a usable node reference is logged and skipped, and the result can
            // still be true. An exception ends the loop instead: if the second of three studies
            // raises one, the first has already been requested, the third never is, and the result
            // is false.
            if (!FetchStudy(studies[i]->GetDcmSet()))
                NGEventLog::LogIf(NGEventLog::Error, 13441, [] {
                    return NGEventLog::CMessage(L"Could not fetch study from the pacs worklist");
                });
        }
        return true;
    } catch (const CPACSRequestFailed& e) {
        NGEventLog::LogIf(NGEventLog::Warning, 13442,
                          [&] { return NGEventLog::CMessage(L"PACS: failed to fetch studies: %1") << e; });
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13443,
                          [&] { return NGEventLog::CMessage(L"PACS: failed to fetch studies: %1") << e; });
    }
    return false;
}

std::unique_ptr<CDStudySaver> CClientPACS::CreateStudySaver(const CDStudy& study) {
    if (!DemandPacsRoles(kWriteRoles)) return nullptr;
    // The study's status is about to change: it is read anew afterwards.
    m_studyDataCache = CPacsStudyDataCache();
    try {
        const NDcm::CValue* nodeRef = study.FindValue(NPacsTags::kNodeRef);
        if (!nodeRef) {
            NGEventLog::LogIf(NGEventLog::Error, 13462,
                              [] { return NGEventLog::CMessage(L"Noderef missing for update study status"); });
            return nullptr;
        }
        const CString nodeRefText = nodeRef->GetUnformattedString();
        IXMLDOMDocument2Ptr parsed = NPacsRequest::CreateEmpty();
        // loadXML reports bad syntax by its result, not by an exception, so it has to be tested;
        // the document would otherwise have no root element to append.
        if (!parsed->loadXML(nodeRefText)) {
            NGEventLog::LogIf(NGEventLog::Error, 13463, [&] {
                return NGEventLog::CMessage(L"Noderef in query has incorrect syntax: %1") << nodeRefText;
            });
            return nullptr;
        }
        IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kUpdateStudyStatus);
        IXMLDOMElementPtr update(request->selectSingleNode(L"nexdata:nexdatarequest/nexdata:updatestudystatus"));
        // Moves the parsed reference into the request as a child of the update element; the text
        // form is kept in nodeRefText for the log.
        update->appendChild(parsed->get_documentElement());
        const NDcm::CValue* status = study.FindValue(NPacsTags::kStudyStatusId);
        if (!status) {
            NGEventLog::LogIf(NGEventLog::Error, 13464, [&] {
                return NGEventLog::CMessage(L"Could not update study status, study status id missing for: %1")
                       << nodeRefText;
            });
            return nullptr;
        }
        // The request names the transition that leads to the new status, not the status itself;
        // the lookup table supplies it.
        update->setAttribute(L"transition", GetTransition(status->GetUnformattedString()));
        // A closed client has no session to save through (E_POINTER).
        CKelviSession& session = Session();
        // The saver gets a plain pointer to the session, which the client goes on owning. Close or
        // the client's destruction ends the session, so the saver must not be used after either.
        return std::make_unique<CPacsStudySaver>(request->get_documentElement(), this, &session);
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13465, [&] {
            return NGEventLog::CMessage(L"COM error occurred while trying to create PACS study saver: %1") << e;
        });
    }
    return nullptr;
}
