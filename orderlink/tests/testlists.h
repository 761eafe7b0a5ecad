// Concrete RIS lists for tests: the base classes with what a plug-in must
// supply, and the base query's collector in view.
#pragma once

#include "modelcore/studyloader.h"
#include "orderlink/rislists.h"
#include "orderlink/studydeleter.h"

template <class Base>
class TTestList : public Base {
public:
    explicit TTestList(ERisListType type) : m_type(type) {}
    CString GetDescription() override { return L"test list"; }
    CGUID GetUID() override { return CGUID(L"1.2.999.31.4107.9.1"); }
    ERisListType GetListType() override { return m_type; }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }
    using Base::GetResultCollector;

private:
    ERisListType m_type;
};

class CTestWorkList : public TTestList<CRRisWorkList> {
public:
    using TTestList::TTestList;
    bool DoQuery(const NDcm::CSet&, RGQ<NDcm::CSet>*) override { return false; }
};

using CTestPatientList = TTestList<CRRisPatientList>;
using CTestStudyList = TTestList<CRRisStudyList>;
