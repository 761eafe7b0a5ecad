// The result items of a RIS study: CRRisResult with its interpretations,
// and CRRisSafeResult with its safe interpretations, the form in which a
// result is retrieved from, stored to or removed from the RIS.
#pragma once

#include "orderlink/childlist.h"
#include "orderlink/risitems.h"

class LV_ORDERLINK_API CRRisInterpretation : public TRRisItem<IRisInterpretation, RIS_ITEM_INTERPRETATION> {
public:
    CRRisInterpretation();
    ~CRRisInterpretation() override;

    bool SetResult(ref_ptr<IRisResult> result) override;
    ref_ptr<IRisResult> GetResult() const override;

private:
    TRRisLink<IRisResult> m_result;
};

class LV_ORDERLINK_API CRRisResult : public TRRisItem<IRisResult, RIS_ITEM_RESULT> {
public:
    CRRisResult();
    ~CRRisResult() override;

    bool SetStudy(ref_ptr<IRisStudy> study) override;
    ref_ptr<IRisStudy> GetStudy() const override;
    void InterpretationRemoveAll() override;
    void InterpretationRemoveAt(int index) override;
    int InterpretationAdd(ref_ptr<IRisInterpretation> interpretation) override;
    int InterpretationGetSize() const override;
    ref_ptr<IRisInterpretation> InterpretationGetAt(int index) const override;

private:
    TRRisLink<IRisStudy> m_study;
    TRRisChildren<IRisInterpretation, IRisResult, &IRisInterpretation::SetResult> m_interpretations;
};

class LV_ORDERLINK_API CRRisSafeInterpretation
    : public TRRisItem<IRisSafeInterpretation, RIS_ITEM_SAFEINTERPRETATION> {
public:
    CRRisSafeInterpretation();
    ~CRRisSafeInterpretation() override;

    ref_ptr<IRisSafeResult> GetResult() const override;
    bool SetResult(ref_ptr<IRisSafeResult> result) override;

private:
    TRRisLink<IRisSafeResult> m_result;
};

class LV_ORDERLINK_API CRRisSafeResult : public TRRisItem<IRisSafeResult, RIS_ITEM_SAFERESULT> {
public:
    CRRisSafeResult();
    ~CRRisSafeResult() override;

    int InterpretationAdd(ref_ptr<IRisSafeInterpretation> interpretation) override;
    bool InterpretationRemoveAt(int index) override;
    int InterpretationGetSize() const override;
    ref_ptr<IRisSafeInterpretation> InterpretationGetAt(int index) const override;

private:
    TRRisChildren<IRisSafeInterpretation, IRisSafeResult, &IRisSafeInterpretation::SetResult> m_interpretations;
};
