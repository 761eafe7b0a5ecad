// CRRisPatient: a RIS patient with its studies and its plain links to the
// list entries that show it.
#pragma once

#include "orderlink/childlist.h"
#include "orderlink/risitems.h"

class LV_ORDERLINK_API CRRisPatient : public TRRisItem<IRisPatient, RIS_ITEM_PATIENT> {
public:
    CRRisPatient();
    ~CRRisPatient() override;

    bool SetWorkListItem(ref_ptr<IRisWorkListItem> item) override;
    ref_ptr<IRisWorkListItem> GetWorkListItem() const override;
    bool SetPatientListItem(ref_ptr<IRisPatientListItem> item) override;
    ref_ptr<IRisPatientListItem> GetPatientListItem() const override;
    bool SetStudyListItem(ref_ptr<IRisStudyListItem> item) override;
    ref_ptr<IRisStudyListItem> GetStudyListItem() const override;
    void StudyRemoveAll() override;
    void StudyRemoveAt(int index) override;
    int StudyAdd(ref_ptr<IRisStudy> study) override;
    int StudyGetSize() const override;
    ref_ptr<IRisStudy> StudyGetAt(int index) const override;

private:
    TRRisLink<IRisWorkListItem> m_workListItem;
    TRRisLink<IRisPatientListItem> m_patientListItem;
    TRRisLink<IRisStudyListItem> m_studyListItem;
    TRRisChildren<IRisStudy, IRisPatient, &IRisStudy::SetPatient> m_studies;
};
