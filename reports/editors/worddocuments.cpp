/*
 * Keeps one map from browser window to shown document for the whole process. Each entry holds a
 * share in its document, so Forget drops only the map's share.
 */
#include "reports/editors/worddocuments.h"

#include "platform/writer.h"

#include <map>

namespace NWordDocuments {

namespace {
// Used on the user-interface thread only, as the editors are.
std::map<CWnd*, std::shared_ptr<NPlat::IWriterDocument>>& Documents() {
    static std::map<CWnd*, std::shared_ptr<NPlat::IWriterDocument>> s_documents;
    return s_documents;
}
} // namespace

void Show(CWnd* browser, std::shared_ptr<NPlat::IWriterDocument> document) {
    // Showing a second document in the same window replaces the first.
    if (browser) Documents()[browser] = std::move(document);
}

void Forget(CWnd* browser) { Documents().erase(browser); }

std::shared_ptr<NPlat::IWriterDocument> Find(CWnd* browser) {
    const auto it = Documents().find(browser);
    return it == Documents().end() ? nullptr : it->second;
}

} // namespace NWordDocuments
