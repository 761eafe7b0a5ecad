// IRisMetaListItem and CRRisMetaListItem: the description of one list that
// a RIS implementation offers (description, list UID, list type) with a
// data set; implementations derive their own entries from the class.
#pragma once

#include "basecraft/guid.h"
#include "orderlink/risbase.h"

class LV_ORDERLINK_API IRisMetaListItem : public CRefObject {
public:
    // Always E_NOTIMPL.
    virtual HRESULT QueryInterface(const GUID& iid, void** object);
    virtual CString GetDescription() const = 0;
    virtual CGUID GetUID() const = 0;
    virtual ERisListType GetType() const = 0;

protected:
    ~IRisMetaListItem() override;
};

class LV_ORDERLINK_API CRRisMetaListItem : public TRRisItem<IRisMetaListItem, RIS_ITEM_METALIST> {
public:
    CRRisMetaListItem(CString description, CGUID uid, ERisListType type);
    ~CRRisMetaListItem() override;

    CString GetDescription() const override;
    CGUID GetUID() const override;
    ERisListType GetType() const override;

private:
    CString m_description;
    CGUID m_uid;
    ERisListType m_type;
};
