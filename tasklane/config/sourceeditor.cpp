#include "tasklane/config/sourceeditor.h"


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
    // The source dialog itself is not part of this library yet: nothing is
    // confirmed, so nothing changes.
    (void)parent;
    (void)source;
    (void)listKind;
    return IDCANCEL;
}

} // namespace NSourceEditor
