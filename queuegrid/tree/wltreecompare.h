// How the worklist tree orders RIS items: CWLComparer compares two data sets
// by a list of sort keys; CMapComparer keeps one per item kind for a view,
// made on first use from the kind's sort keys and the identity keys.
#pragma once

#include "basecraft/refobject.h"
#include "orderlink/risbase.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagstream/comparer.h"

#include <array>
#include <memory>
#include <vector>

class IUIWLView;

class CWLComparer : public NDcm::CComparer {
public:
    explicit CWLComparer(std::vector<CWLSortInfo> keys) : m_keys(std::move(keys)) {}
    // Negative, 0 or positive: the first key that tells the sets apart,
    // reversed for a descending key; a missing value comes first.
    int CompareSets(const NDcm::CSet& a, const NDcm::CSet& b);
    int CompareValues(const NDcm::CValue& a, const NDcm::CValue& b) override;

protected:
    int CompareStrings(NDcm::EVR vr, CString a, CString b) override;

private:
    std::vector<CWLSortInfo> m_keys;
    unsigned long m_tag = 0xFFFEFFFFul;
};

class CMapComparer : public CRefObject {
public:
    explicit CMapComparer(ref_ptr<IUIWLView> view);
    ~CMapComparer();
    CMapComparer(const CMapComparer&) = delete;
    CMapComparer& operator=(const CMapComparer&) = delete;

    CWLComparer& GetComparer(ERisItem kind);
    // Kinds first (the smaller first), then the kind's comparer.
    int CompareItems(const IRisBase& a, const IRisBase& b);

private:
    ref_ptr<IUIWLView> m_view;
    std::array<std::unique_ptr<CWLComparer>, 16> m_comparers;
};
