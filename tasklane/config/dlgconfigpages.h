// The three list pages of the configuration dialog: patient and study
// lists, DICOM Modality Worklists, internal worklists.
#pragma once

#include "tasklane/config/dlgconfiglist.h"

class CDlgConfigPSL : public CDlgConfigList {
public:
    using CDlgConfigList::CDlgConfigList;

protected:
    bool IsShown(const IRisMetaListItem* definition) const override;
    ref_ptr<CMetaListItem> CreateNew() const override;
    ref_ptr<CMetaListItem> CreateCopy(const CMetaListItem& definition) const override;
};

class CDlgConfigDWL : public CDlgConfigList {
public:
    using CDlgConfigList::CDlgConfigList;

protected:
    bool IsShown(const IRisMetaListItem* definition) const override;
    ref_ptr<CMetaListItem> CreateNew() const override;
    ref_ptr<CMetaListItem> CreateCopy(const CMetaListItem& definition) const override;
};

class CDlgConfigLVWL : public CDlgConfigList {
public:
    using CDlgConfigList::CDlgConfigList;

protected:
    bool IsShown(const IRisMetaListItem* definition) const override;
    ref_ptr<CMetaListItem> CreateNew() const override;
    ref_ptr<CMetaListItem> CreateCopy(const CMetaListItem& definition) const override;
};
