// CRInternalRisMetaListItem: a list description that also says where the
// list's data come from: a patient or a study list, local or remote, read
// through the database service (system, pipe name, id) or by a DICOM query
// (AE title, system, port). Setting one kind of server keeps the other's values.
#pragma once

#include "orderlink/rismetalistitem.h"

class LV_ORDERLINK_API CRInternalRisMetaListItem : public CRRisMetaListItem {
public:
    CRInternalRisMetaListItem(bool patientList, bool local, CString description, CGUID uid, ERisListType type);
    ~CRInternalRisMetaListItem() override;

    bool SetServerOstrel(CString system, CString pipeName, CString id);
    bool SetServerDICOM(CString aeTitle, CString system, unsigned int port);

    bool IsPatientList() const { return m_patientList; }
    bool IsLocal() const { return m_local; }
    bool IsDICOMQuery() const { return m_dicomQuery; }
    CString GetSystem() const { return m_system; }
    CString GetPipename() const { return m_pipeName; }
    CString GetID() const { return m_id; }
    CString GetAETitle() const;
    unsigned int GetPortNumber() const { return m_port; }

private:
    bool m_patientList;
    bool m_local;
    bool m_dicomQuery = false;
    CString m_pipeName;
    CString m_aeTitle;
    CString m_system;
    unsigned int m_port = 0;
    CString m_id;
};
