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
#include <string>
#include <unordered_map>
#include <vector>

class IUIWLView;

class CWLComparer : public NDcm::CComparer {
public:
    // A comparer that remembers makes each text value's display string
    // (and collation key) once, on its first comparison; the values must
    // stay as they are while it lives (one sort).
    explicit CWLComparer(std::vector<CWLSortInfo> keys, bool remember = false)
        : m_keys(std::move(keys)), m_remember(remember) {}
    // Negative, 0 or positive: the first key that tells the sets apart,
    // reversed for a descending key; a missing value comes first.
    int CompareSets(const NDcm::CSet& a, const NDcm::CSet& b);
    int CompareValues(const NDcm::CValue& a, const NDcm::CValue& b) override;

    // A data set's first key made ready for the many comparisons of a
    // sort: whether the value is there, its VR and, for a text compared by
    // collation, its collation key.
    struct CFirstKey {
        bool present = false;
        bool keyed = false;
        NDcm::EVR vr{};
        std::string key;
    };
    CFirstKey PrepareFirstKey(const NDcm::CSet& set) const;
    // What CompareSets answers by the first key, on prepared sets; 0 when
    // that key does not tell them apart or the prepared forms cannot tell
    // (CompareSets decides then).
    int CompareFirstKeys(const CFirstKey& a, const CFirstKey& b) const;

protected:
    int CompareStrings(NDcm::EVR vr, CString a, CString b) override;

private:
    struct CText {
        bool made = false;
        unsigned long tag = 0;
        CString display;
        std::string key; // empty unless keyed
        bool keyed = false;
    };
    const CText& TextOf(const NDcm::CValue& value);
    static bool IsCollated(NDcm::EVR vr);
    // Values of different VRs: never equal, ordered by VR code.
    static int CompareVRs(NDcm::EVR a, NDcm::EVR b);

    std::vector<CWLSortInfo> m_keys;
    unsigned long m_tag = 0xFFFEFFFFul;
    bool m_remember = false;
    std::unordered_map<const NDcm::CValue*, CText> m_texts;
};

class CMapComparer : public CRefObject {
public:
    // remember: its comparers remember display strings (one sort).
    explicit CMapComparer(ref_ptr<IUIWLView> view, bool remember = false);
    ~CMapComparer();
    CMapComparer(const CMapComparer&) = delete;
    CMapComparer& operator=(const CMapComparer&) = delete;

    CWLComparer& GetComparer(ERisItem kind);
    // Kinds first (the smaller first), then the kind's comparer.
    int CompareItems(const IRisBase& a, const IRisBase& b);

private:
    ref_ptr<IUIWLView> m_view;
    bool m_remember = false;
    std::array<std::unique_ptr<CWLComparer>, 16> m_comparers;
};
