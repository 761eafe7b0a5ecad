#include "toolsuite/commands/commoncommandhandler.h"

#include "toolsuite/controls/combobtnlists.h"

#include "common/services/commonutils.h"

#include <memory>

// Made on the first call, from any thread (the language guards a local static's start).

CCommonCommandHandler* CCommonCommandHandler::Instance() {
    static const std::unique_ptr<CCommonCommandHandler> s_qtype = std::make_unique<CCommonCommandHandler>();
    return s_qtype.get();
}

BEGIN_MESSAGE_MAP(CCommonCommandHandler, CCmdTarget)
ON_UPDATE_COMMAND_UI(656, OnUpdateKeyNotes)
END_MESSAGE_MAP()

void CCommonCommandHandler::OnUpdateKeyNotes(CCmdUI* cmdUI) {
    RG<CComboBox*> combos;
    NLVCommonUtils::GetComboBtns(cmdUI, &combos);
    for (int i = 0; i < combos.GetSize(); ++i) NLVComboItems::FillKeyNoteCombo(combos[i]);
}
