// What the protocol manager needs of the protocol editor's manager dialog:
// the editor registers a factory; until it does, the dialog is not offered.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"

#include <functional>
#include <memory>

class CUIHPMgrInfo;
class CVHangingProtocol;
class CVHPsDICOMInfo;
class CWnd;

class IUIDlgHPMgr {
public:
    // The record of edited sets after OK.
    enum EEdited : unsigned { editedAutomated = 1, editedDefault = 2 };

    virtual ~IUIDlgHPMgr() = default;
    // IDOK (1) when the user accepted.
    virtual int DoModal() = 0;
    virtual void GetOptions(bool* startWithAutomated, bool* useFunctionality, bool* bestOneOnly) const = 0;
    virtual unsigned GetEditedSets() const = 0;
    // Ownership of the added and changed protocols passes to the caller; the
    // removed ones stay the dialog's and are matched by name.
    virtual void GetHPLists(bool defaultSet, RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                            RG<CVHangingProtocol*>* removed) = 0;
};

// What the dialog is made from; the sets are shown, not changed.
struct CUIDlgHPMgrArgs {
    CWnd* parent;
    CString caption;
    const CUIHPMgrInfo* info;
    const RGQ<CVHangingProtocol>* defaultSet;
    const RGQ<CVHangingProtocol>* automatedSet;
    const CVHPsDICOMInfo* dicomInfo;
    bool startWithAutomated;
    bool useFunctionality;
    bool bestOneOnly;
};

using FUIDlgHPMgrFactory = std::function<std::unique_ptr<IUIDlgHPMgr>(const CUIDlgHPMgrArgs&)>;

namespace NHPUtils {
// The previous factory is returned; an empty one withdraws the dialog.
FUIDlgHPMgrFactory SetManagerDialogFactory(FUIDlgHPMgrFactory factory);
} // namespace NHPUtils
