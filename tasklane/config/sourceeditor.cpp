#include "tasklane/config/sourceeditor.h"

#include "tasklane/config/dlgmodifysource.h"


#include <mutex>
#include <utility>

namespace {

std::mutex& EditorLock() {
    static std::mutex lock;
    return lock;
}

NSourceEditor::CEditor& Replacement() {
    static NSourceEditor::CEditor editor;
    return editor;
}

} // namespace

namespace NSourceEditor {

void SetEditor(CEditor editor) {
    std::lock_guard<std::mutex> lock(EditorLock());
    Replacement() = std::move(editor);
}

INT_PTR Edit(CWnd* parent, CSource* source, int listKind) {
    CEditor editor;
    {
        std::lock_guard<std::mutex> lock(EditorLock());
        editor = Replacement();
    }
    if (editor) return editor(parent, source, listKind);
    CDlgModifySource dialog(parent, *source, listKind);
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDOK) *source = dialog.GetSource();
    return answer;
}

} // namespace NSourceEditor
