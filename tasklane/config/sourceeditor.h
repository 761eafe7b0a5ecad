// NSourceEditor: how the definition dialogs let the user edit one study
// source: the source dialog, modal, over the given source. On IDOK the
// source holds what the user confirmed; otherwise it is unchanged.
#pragma once

#include "platform/ui/uitypes.h"

#include <functional>

class CSource;
class CWnd;

namespace NSourceEditor {

// listKind: 0 study list, 1 patient list, -1 an internal worklist's sources.
INT_PTR Edit(CWnd* parent, CSource* source, int listKind);

using CEditor = std::function<INT_PTR(CWnd* parent, CSource* source, int listKind)>;
// Replaces the source dialog (null: the dialog itself), for tests of the
// dialogs that open it.
void SetEditor(CEditor editor);

} // namespace NSourceEditor
