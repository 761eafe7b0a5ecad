// CMetaListItemDWL: the definition of a DICOM Modality Worklist query to
// one DICOM node (list type 12).
#pragma once

#include "tasklane/lists/metalistitem.h"

#include <memory>

class CSource;

class CMetaListItemDWL : public CMetaListItem {
public:
    CMetaListItemDWL();
    // A copy under a new UID.
    CMetaListItemDWL(const CMetaListItemDWL& other);
    CMetaListItemDWL& operator=(const CMetaListItemDWL&) = delete;

    const CSource& GetSource() const { return *m_source; }
    void SetSource(const CSource& source);

    bool Load(const CGKey& key) override;
    bool Save(CGKey* key) const override;
    CString GetSourceStr() const override;
    RISRESULT CreateList(ref_ptr<IRisList>* list) const override;

protected:
    ~CMetaListItemDWL() override;

private:
    std::unique_ptr<CSource> m_source;
};
