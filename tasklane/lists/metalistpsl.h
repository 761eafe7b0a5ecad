// CMetaListItemPSL: the definition of a patient list or a study list over
// a set of study sources (list types 0 to 5, 10 and 11).
#pragma once

#include "basecraft/rgq.h"
#include "tasklane/lists/metalistitem.h"

class CSource;
class CRInternalRisMetaListItem;

class CMetaListItemPSL : public CMetaListItem {
public:
    CMetaListItemPSL();
    // A copy under a new UID.
    CMetaListItemPSL(const CMetaListItemPSL& other);
    // The definition that a list description of the RIS layer itself names.
    explicit CMetaListItemPSL(const CRInternalRisMetaListItem& item);
    CMetaListItemPSL& operator=(const CMetaListItemPSL&) = delete;

    const RGQ<CSource>& GetSource() const { return m_source; }
    void SetSource(const RGQ<CSource>& sources);
    static bool IsValidType(ERisListType type);
    bool IsPatientList() const;

    bool Load(const CGKey& key) override;
    bool Save(CGKey* key) const override;
    CString GetSourceStr() const override;
    RISRESULT CreateList(ref_ptr<IRisList>* list) const override;

    // Writes "Local Studies" and "Local Patients" below worklists, as asked.
    static void CreateDefault(const CGKey& worklists, bool studies, bool patients);
    // Adds one definition with a new UID below the library's
    // "HIS_RIS\Implementation\Lumivue Default\Worklists".
    static bool CreateWorkList(const CString& source, const CString& description, int type);

protected:
    ~CMetaListItemPSL() override;

private:
    RGQ<CSource> m_source;
};
