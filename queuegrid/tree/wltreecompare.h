// How the worklist tree orders RIS items: CWLComparer compares two data sets
// by a list of sort keys; CMapComparer keeps one per item kind for a view,
// made on first use from the kind's sort keys and the identity keys.
#pragma once

#include "basecraft/refobject.h"
#include "orderlink/risbase.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagstream/comparer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class IUIWLView;
namespace NPlat {
class CCollationKeyMaker;
}

class CWLComparer : public NDcm::CComparer {
public:
    // A comparer that remembers makes each text value's display string
    // (and collation key) once, on its first comparison; the values must
    // stay as they are while it lives (one sort).
    explicit CWLComparer(std::vector<CWLSortInfo> keys, bool remember = false)
        : m_keys(std::move(keys)), m_remember(remember) {}
    // Negative, 0 or positive: the first key that tells the sets apart,
    // reversed for a descending key; a missing value comes first. Keys
    // before `from` are taken as equal.
    int CompareSets(const NDcm::CSet& a, const NDcm::CSet& b, std::size_t from = 0);
    int CompareValues(const NDcm::CValue& a, const NDcm::CValue& b) override;

    // A data set's first key made ready for the many comparisons of a
    // sort: whether the value is there, its VR and, where it can be put so,
    // its place as a number and a byte string: the collation key of a text
    // compared by collation, the point in time of a single valid date or
    // time. Reads the set only, so sets may be prepared on several threads.
    struct CFirstKey {
        bool present = false;
        bool prepared = false;
        NDcm::EVR vr{};
        // Orders as the place does: a text's first eight key bytes, or the
        // point in time; equal numbers of texts leave it to `key`.
        std::uint64_t order = 0;
        std::string key;
    };
    CFirstKey PrepareFirstKey(const NDcm::CSet& set, const NPlat::CCollationKeyMaker& keys) const;
    // What CompareSets answers by the first key, on prepared sets, and in
    // *settled whether that answer holds (then 0 means the first keys are
    // equal); 0 and not settled when the prepared forms cannot tell.
    int CompareFirstKeys(const CFirstKey& a, const CFirstKey& b, bool* settled) const;
    bool IsAscending() const { return m_keys.empty() || m_keys.front().ascending; }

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
