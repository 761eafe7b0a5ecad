// The three list pages of the configuration dialog: patient and study
// lists, DICOM Modality Worklists, internal worklists; each shows, makes
// and copies the definitions of its own kind.
#pragma once

#include "tasklane/config/dlgconfiglist.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"

template <class TDefinition>
class TDlgConfigListOf : public CDlgConfigList {
public:
    using CDlgConfigList::CDlgConfigList;

protected:
    bool IsShown(const IRisMetaListItem* definition) const override {
        return dynamic_cast<const TDefinition*>(definition) != nullptr;
    }
    ref_ptr<CMetaListItem> CreateNew() const override { return ref_ptr<CMetaListItem>(new TDefinition()); }
    ref_ptr<CMetaListItem> CreateCopy(const CMetaListItem& definition) const override {
        const auto* typed = dynamic_cast<const TDefinition*>(&definition);
        return typed ? ref_ptr<CMetaListItem>(new TDefinition(*typed)) : ref_ptr<CMetaListItem>();
    }
};

class CDlgConfigPSL : public TDlgConfigListOf<CMetaListItemPSL> {
    using TDlgConfigListOf::TDlgConfigListOf;
};

class CDlgConfigDWL : public TDlgConfigListOf<CMetaListItemDWL> {
    using TDlgConfigListOf::TDlgConfigListOf;
};

class CDlgConfigLVWL : public TDlgConfigListOf<CMetaListItemLVWL> {
    using TDlgConfigListOf::TDlgConfigListOf;
};
