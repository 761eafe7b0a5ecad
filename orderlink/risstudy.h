// CRRisStudy: a RIS study with its series and results and its plain link
// to its patient.
#pragma once

#include "orderlink/childlist.h"
#include "orderlink/risitems.h"

class LV_ORDERLINK_API CRRisStudy : public TRRisItem<IRisStudy, RIS_ITEM_STUDY> {
public:
    CRRisStudy();
    ~CRRisStudy() override;

    bool SetPatient(ref_ptr<IRisPatient> patient) override;
    ref_ptr<IRisPatient> GetPatient() const override;
    void SeriesRemoveAll() override;
    void SeriesRemoveAt(int index) override;
    int SeriesAdd(ref_ptr<IRisSeries> series) override;
    int SeriesGetSize() const override;
    ref_ptr<IRisSeries> SeriesGetAt(int index) const override;
    void ResultRemoveAll() override;
    void ResultRemoveAt(int index) override;
    int ResultAdd(ref_ptr<IRisResult> result) override;
    int ResultGetSize() const override;
    ref_ptr<IRisResult> ResultGetAt(int index) const override;

private:
    TRRisLink<IRisPatient> m_patient;
    // Series first: the results are given up first when the study goes.
    TRRisChildren<IRisSeries, IRisStudy, &IRisSeries::SetStudy> m_series;
    TRRisChildren<IRisResult, IRisStudy, &IRisResult::SetStudy> m_results;
};
