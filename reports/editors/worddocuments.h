// The word-processor documents that report editors show, kept by the
// editor's browser window: a document commander attached to that window
// drives the document shown there.
#pragma once

#include <memory>

class CWnd;
namespace NPlat {
class IWriterDocument;
}

namespace NWordDocuments {

void Show(CWnd* browser, std::shared_ptr<NPlat::IWriterDocument> document);
// The window shows no document any more; the document closes with its last user.
void Forget(CWnd* browser);
// The document the window shows; none for a window that shows another kind of page.
std::shared_ptr<NPlat::IWriterDocument> Find(CWnd* browser);

} // namespace NWordDocuments
