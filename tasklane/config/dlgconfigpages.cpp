#include "tasklane/config/dlgconfigpages.h"

#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"

namespace {

template <class T>
bool IsOfKind(const IRisMetaListItem* definition) {
    return dynamic_cast<const T*>(definition) != nullptr;
}

template <class T>
ref_ptr<CMetaListItem> NewOfKind() {
    return ref_ptr<CMetaListItem>(new T());
}

template <class T>
ref_ptr<CMetaListItem> CopyOfKind(const CMetaListItem& definition) {
    const auto* typed = dynamic_cast<const T*>(&definition);
    return typed ? ref_ptr<CMetaListItem>(new T(*typed)) : ref_ptr<CMetaListItem>();
}

} // namespace

bool CDlgConfigPSL::IsShown(const IRisMetaListItem* definition) const { return IsOfKind<CMetaListItemPSL>(definition); }
ref_ptr<CMetaListItem> CDlgConfigPSL::CreateNew() const { return NewOfKind<CMetaListItemPSL>(); }
ref_ptr<CMetaListItem> CDlgConfigPSL::CreateCopy(const CMetaListItem& definition) const {
    return CopyOfKind<CMetaListItemPSL>(definition);
}

bool CDlgConfigDWL::IsShown(const IRisMetaListItem* definition) const { return IsOfKind<CMetaListItemDWL>(definition); }
ref_ptr<CMetaListItem> CDlgConfigDWL::CreateNew() const { return NewOfKind<CMetaListItemDWL>(); }
ref_ptr<CMetaListItem> CDlgConfigDWL::CreateCopy(const CMetaListItem& definition) const {
    return CopyOfKind<CMetaListItemDWL>(definition);
}

bool CDlgConfigLVWL::IsShown(const IRisMetaListItem* definition) const { return IsOfKind<CMetaListItemLVWL>(definition); }
ref_ptr<CMetaListItem> CDlgConfigLVWL::CreateNew() const { return NewOfKind<CMetaListItemLVWL>(); }
ref_ptr<CMetaListItem> CDlgConfigLVWL::CreateCopy(const CMetaListItem& definition) const {
    return CopyOfKind<CMetaListItemLVWL>(definition);
}
