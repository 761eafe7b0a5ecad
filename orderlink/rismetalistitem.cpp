#include "orderlink/internalmetalistitem.h"
#include "platform/com.h"

HRESULT IRisMetaListItem::QueryInterface(const GUID&, void** object) {
    if (object) *object = nullptr;
    return E_NOTIMPL;
}
IRisMetaListItem::~IRisMetaListItem() = default;

CRRisMetaListItem::CRRisMetaListItem(CString description, CGUID uid, ERisListType type)
    : m_description(std::move(description)), m_uid(std::move(uid)), m_type(type) {}
CRRisMetaListItem::~CRRisMetaListItem() = default;

CString CRRisMetaListItem::GetDescription() const { return m_description; }
CGUID CRRisMetaListItem::GetUID() const { return m_uid; }
ERisListType CRRisMetaListItem::GetType() const { return m_type; }

CRInternalRisMetaListItem::CRInternalRisMetaListItem(bool patientList, bool local, CString description, CGUID uid,
                                                     ERisListType type)
    : CRRisMetaListItem(std::move(description), std::move(uid), type), m_patientList(patientList), m_local(local) {}
CRInternalRisMetaListItem::~CRInternalRisMetaListItem() = default;

bool CRInternalRisMetaListItem::SetServerOstrel(CString system, CString pipeName, CString id) {
    m_dicomQuery = false;
    m_system = std::move(system);
    m_pipeName = std::move(pipeName);
    m_id = std::move(id);
    return true;
}

bool CRInternalRisMetaListItem::SetServerDICOM(CString aeTitle, CString system, unsigned int port) {
    m_dicomQuery = true;
    m_aeTitle = std::move(aeTitle);
    m_system = std::move(system);
    m_port = port;
    return true;
}

CString CRInternalRisMetaListItem::GetAETitle() const { return m_aeTitle; }
