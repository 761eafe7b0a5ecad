// The walks behind the automation Query and GetInfo: CQueryPatient lists
// the studies, series or images of a patient that match a set of values as
// UID entries; CFindInstance finds the object a UID entry names in a study.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "modelcore/treevisitor.h"
#include "platform/cstring.h"

class CComQueryItem;
class CDDicomIOD;
namespace NDcm {
class CSet;
}

namespace NComView {

// Every value of the query is the object's own; an empty query matches all.
bool Matches(const CDDicomIOD* object, const NDcm::CSet& query);

} // namespace NComView

class CQueryPatient : public CDTreeVisitor {
public:
    enum ELevel { LevelStudy = 2, LevelSeries = 3, LevelImage = 4 };

    // Appends to result; query and result outlive the walk.
    CQueryPatient(RG<CString>* result, int level, const NDcm::CSet* query)
        : m_result(result), m_level(level), m_query(query) {}

protected:
    bool PreStudy(CDStudy* study) override;
    bool PreSeries(CDSeries* series) override;
    bool OnImage(CDImage* image) override;
    bool OnNonImageIOD(CDNonImageIOD* object) override;

private:
    bool AddInstance(const CDDicomIOD* object);

    RG<CString>* m_result;
    int m_level;
    const NDcm::CSet* m_query;
    CGUID m_study;
    CGUID m_series;
};

class CFindInstance : public CDTreeVisitor {
public:
    CFindInstance(const CComQueryItem* item, bool images) : m_item(item) { m_bVisitImages = images; }

    // Null until found.
    CDDicomIOD* GetFound() const { return m_found; }

protected:
    bool PreStudy(CDStudy* study) override;
    bool PreSeries(CDSeries* series) override;
    bool OnImage(CDImage* image) override;
    bool OnNonImageIOD(CDNonImageIOD* object) override;

private:
    bool IsStudyLevel() const;
    bool IsSeriesLevel() const;
    bool IsInstanceLevel() const;
    bool FindInstance(CDDicomIOD* object);

    const CComQueryItem* m_item;
    CDDicomIOD* m_found = nullptr;
};
