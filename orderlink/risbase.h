// IRisBase, the counted interface of every RIS item: its kind and the one
// DICOM data set it carries; TRRisItem is the part every item class shares.
#pragma once

#include "basecraft/refobject.h"
#include "orderlink/orderlinkapi.h"
#include "orderlink/risenums.h"
#include "platform/types.h"

#include <memory>

struct GUID;

namespace NDcm {
class CSet;
}

class LV_ORDERLINK_API IRisBase : public CRefObject {
public:
    // Always E_NOTIMPL: callers cast between the RIS interfaces with dynamic_cast.
    virtual HRESULT QueryInterface(const GUID& iid, void** object);
    virtual ERisItem GetItemType() const = 0;
    // The item takes the set over.
    virtual void SetDcmSet(NDcm::CSet* set) = 0;
    virtual const NDcm::CSet& GetDcmSet() const = 0;
    virtual NDcm::CSet& GetDcmSet() = 0;

protected:
    ~IRisBase() override;
};

// The data set an item owns: empty from the start, never null.
class LV_ORDERLINK_API CRRisDcmSet {
public:
    CRRisDcmSet();
    ~CRRisDcmSet();
    CRRisDcmSet(const CRRisDcmSet&) = delete;
    CRRisDcmSet& operator=(const CRRisDcmSet&) = delete;

    // Takes the set over and deletes the one held before, unless it is the
    // same. A null set is refused: the item keeps its set.
    void Adopt(NDcm::CSet* set);
    NDcm::CSet& Get() const { return *m_set; }

private:
    std::unique_ptr<NDcm::CSet> m_set;
};

// Kind and data set of an item class (lists and list descriptions answer
// the same questions without being IRisBase).
template <class Interface, ERisItem Kind>
class LV_ORDERLINK_API TRRisItem : public Interface {
public:
    virtual ERisItem GetItemType() const { return Kind; }
    virtual void SetDcmSet(NDcm::CSet* set) { m_set.Adopt(set); }
    virtual const NDcm::CSet& GetDcmSet() const { return m_set.Get(); }
    virtual NDcm::CSet& GetDcmSet() { return m_set.Get(); }

private:
    CRRisDcmSet m_set;
};
