// The base classes of list entries: a worklist item owns its patients and
// studies, a patient-list and a study-list item own their patient; each
// points back to its list without a count. When an entry goes, it clears
// its patients' links to it.
#pragma once

#include "orderlink/childlist.h"
#include "orderlink/risitems.h"

#include <vector>

class LV_ORDERLINK_API CRRisWorkListItem : public TRRisItem<IRisWorkListItem, RIS_ITEM_WORKLISTITEM> {
public:
    CRRisWorkListItem();
    ~CRRisWorkListItem() override;

    bool SetWorkList(ref_ptr<IRisWorkList> list) override;
    ref_ptr<IRisWorkList> GetWorkList() const override;
    // Adding does not link the patient; IRisPatient::SetWorkListItem does.
    int AddPatient(ref_ptr<IRisPatient> patient) override;
    void PatientRemoveAt(int index) override;
    int PatientGetSize() const override;
    ref_ptr<IRisPatient> PatientGetAt(int index) const override;
    int AddStudy(ref_ptr<IRisStudy> study) override;
    void StudyRemoveAt(int index) override;
    int StudyGetSize() const override;
    ref_ptr<IRisStudy> StudyGetAt(int index) const override;

private:
    TRRisLink<IRisWorkList> m_list;
    // Studies first: the patients are unlinked and released before them.
    std::vector<ref_ptr<IRisStudy>> m_studies;
    TRRisChildren<IRisPatient, IRisWorkListItem, &IRisPatient::SetWorkListItem> m_patients;
};

class LV_ORDERLINK_API CRRisPatientListItem : public TRRisItem<IRisPatientListItem, RIS_ITEM_PATIENTLISTITEM> {
public:
    CRRisPatientListItem();
    ~CRRisPatientListItem() override;

    bool SetPatientList(ref_ptr<IRisPatientList> list) override;
    ref_ptr<IRisPatientList> GetPatientList() const override;
    // The new patient is counted before the old one is released.
    bool SetPatient(ref_ptr<IRisPatient> patient) override;
    ref_ptr<IRisPatient> GetPatient() const override;

private:
    TRRisLink<IRisPatientList> m_list;
    ref_ptr<IRisPatient> m_patient;
};

class LV_ORDERLINK_API CRRisStudyListItem : public TRRisItem<IRisStudyListItem, RIS_ITEM_STUDYLISTITEM> {
public:
    CRRisStudyListItem();
    ~CRRisStudyListItem() override;

    bool SetStudyList(ref_ptr<IRisStudyList> list) override;
    ref_ptr<IRisStudyList> GetStudyList() const override;
    bool SetPatient(ref_ptr<IRisPatient> patient) override;
    ref_ptr<IRisPatient> GetPatient() const override;
    bool SetStudy(ref_ptr<IRisStudy> study) override;
    ref_ptr<IRisStudy> GetStudy() const override;

private:
    TRRisLink<IRisStudyList> m_list;
    ref_ptr<IRisPatient> m_patient;
    TRRisLink<IRisStudy> m_study;
};
