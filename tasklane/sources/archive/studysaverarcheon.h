// CStudySaverArcheon: saves the user's new work on a study of the
// enterprise archive: the new objects of the asked kinds go to the archive
// over DICOM, with the study's status only while this workstation holds a
// write or exclusive lock on the study at the archive's locking service;
// failed attempts are tried again as configured, and the client's list is
// told of the saved study.
#pragma once

#include "modelcore/studyloader.h"
#include "platform/types.h"

class CClientArcheon;

class CStudySaverArcheon : public CDStudySaver {
public:
    // Reads "MaxRetries" (attempts, 2) and "SndTimeout" (the pause in ms
    // after a failed attempt, 500; all ones: until the program ends) of the
    // application key's "Archeon". client: not owned; it must outlive the saver.
    explicit CStudySaverArcheon(CClientArcheon* client);
    CStudySaverArcheon(const CStudySaverArcheon&) = delete;
    CStudySaverArcheon& operator=(const CStudySaverArcheon&) = delete;

    // Without the roles to write, the user is told and nothing happens.
    bool Save(const CDStudy& study, CBitMaskT<NDDicomIOD::EType> kinds) override;
    // The archive needs no local database.
    void SetDatabaseClient(const ref_ptr<CSDB_Local_Client>&) override {}

private:
    bool SendWithRetries(CDStudy* study, CBitMaskT<NDDicomIOD::EType> mask) const;
    void NotifyListSaved(const CDStudy& study) const;

    CClientArcheon* m_client;
    DWORD m_maxAttempts = 2;
    DWORD m_pauseMs = 500;
};
