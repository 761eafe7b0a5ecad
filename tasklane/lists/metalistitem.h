// CMetaListItem: one list definition of the local worklist, the entry that
// the RIS layer shows in its list of lists and hands back to QueryList. It
// keeps description, UID and list type, and stores itself as one registry
// key; the three kinds (patient/study list, DICOM worklist, internal
// worklist) derive from it.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"

class CGKey;
class CSource;
class IRisList;
template <class T>
class RGQ;
namespace NDcm {
class CSet;
}

class CMetaListItem : public CRRisMetaListItem {
public:
    CString GetDescription() const override;
    CGUID GetUID() const override;
    ERisListType GetType() const override;
    void SetDescription(const CString& description) { m_description = description; }
    void SetUID(const CGUID& uid) { m_uid = uid; }
    void SetType(ERisListType type) { m_type = type; }

    // Reads or writes every value of the definition in its own key.
    virtual bool Load(const CGKey& key) = 0;
    virtual bool Save(CGKey* key) const = 0;
    // The sources as users see them.
    virtual CString GetSourceStr() const = 0;
    // The live list of this definition; leaves list unchanged on failure.
    virtual RISRESULT CreateList(ref_ptr<IRisList>* list) const = 0;

    // A query written one element per line, "(GGGG, EEEE) value". Reading
    // fails at a line without ")" or with no hexadecimal tag; the lines
    // before it stay in the set.
    static bool LoadQuery(NDcm::CSet* set, const CGKey& key, const CString& name);
    static bool SaveQuery(CGKey* key, const CString& name, const NDcm::CSet& set);
    // The active query of an internal worklist, which must not be empty.
    static bool LoadActiveQuery(NDcm::CSet* set, const CGKey& key, const CString& description);
    // No other definition (by UID) has the description, compared without case.
    static bool IsDescriptionUnique(const CGUID& uid, const CString& description,
                                    const RGR<IRisMetaListItem>& definitions);
    // An empty element for every listed tag that the set lacks.
    static void FillEmptyKeys(NDcm::CSet& set, const RG<unsigned long>& tags);

protected:
    // Empty description, type -1 and a fresh UID.
    CMetaListItem();
    // Description and type of other; its UID too when keepUid, else a fresh one.
    CMetaListItem(const CMetaListItem& other, bool keepUid);
    CMetaListItem& operator=(const CMetaListItem& other);
    ~CMetaListItem() override;

    bool LoadBase(const CGKey& key);
    bool SaveBase(CGKey* key) const;
    // Makes to hold a copy of every source of from.
    static void CopySources(const RGQ<CSource>& from, RGQ<CSource>* to);

private:
    CString m_description;
    CGUID m_uid;
    ERisListType m_type = RIS_LIST_NONE;
};
