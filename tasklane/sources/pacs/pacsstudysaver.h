// CPacsStudySaver: saves the user's new work on a PACS study. New objects
// of the kinds the mask and the "PACS" key's gates allow go to the PACS
// archive by C-STORE (with retries), changed reports the PACS is not to
// get go into the local database, then the study's status is updated and
// the lists are told that the study changed.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/studyloader.h"
#include "platform/xmldom.h"

class CClientPACS;
class CKelviSession;

class CPacsStudySaver : public CDStudySaver {
public:
    // The bit that asks for the study-status update after a save.
    static constexpr NDDicomIOD::EType kStatusUpdate = static_cast<NDDicomIOD::EType>(0x2);

    // request: the prepared updatestudystatus element. client and session
    // are not owned and must outlive the saver.
    CPacsStudySaver(IXMLDOMElementPtr request, CClientPACS* client, CKelviSession* session);
    ~CPacsStudySaver() override;
    CPacsStudySaver(const CPacsStudySaver&) = delete;
    CPacsStudySaver& operator=(const CPacsStudySaver&) = delete;

    // True when everything asked for was saved; objects stored before a
    // later step failed stay stored.
    bool Save(const CDStudy& study, CBitMaskT<NDDicomIOD::EType> kinds) override;
    void SetDatabaseClient(const ref_ptr<CSDB_Local_Client>& client) override;

private:
    bool SendStudy(CDStudy* study, CBitMaskT<NDDicomIOD::EType> mask);
    bool SaveChangedReportsLocally(const CDStudy& study);
    bool UpdateStudyStatus();
    void NotifyStudyChanged(const CDStudy& study);

    IXMLDOMElementPtr m_request;
    CClientPACS* m_client;
    CKelviSession* m_session;
    ref_ptr<CSDB_Local_Client> m_databaseClient;
};
