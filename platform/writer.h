// Word-processor documents over LibreOffice Writer: one Writer process per
// user and program, on a private pipe (no network port), started by the
// writer module (libLvPlatformWriter.so) when a document is first opened
// and stopped at exit. A document's form fields are its text form
// fieldmarks, in document order. Every call that fails throws CWriterError
// with the reason.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <stdexcept>

namespace NPlat {

class CWriterError : public std::runtime_error {
public:
    explicit CWriterError(const CString& reason);
    ~CWriterError() override;
};

// One text form field of a document.
class IWriterField {
public:
    virtual ~IWriterField();
    virtual CString Name() = 0;
    // The field's text, its paragraphs separated by CR.
    virtual CString Result() = 0;
    // Replaces the field's text (CR starts a paragraph). Callers keep to 255
    // characters here, as form fields of word processors take no more.
    virtual void SetResult(const CString& text) = 0;
    // Replaces the field's text of any length through the document's range
    // of the field; the document must not be protected for forms.
    virtual void SetRangeText(const CString& text) = 0;
    // Whether the user may type into the field (while the document is
    // protected for forms). A locked field keeps its name, place and text.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() = 0;
    // The field's maximum length, 0 for none.
    virtual int MaxLength() = 0;
    // Puts the caret of the document's window at the start of the field's text.
    virtual void PlaceCursor() = 0;
};

class IWriterDocument {
public:
    virtual ~IWriterDocument();
    virtual int FieldCount() = 0;
    // The field at a position from 1 to FieldCount, in document order.
    virtual std::shared_ptr<IWriterField> Field(int index) = 0;
    // Protection for forms: the user may type into form fields only.
    virtual bool IsFormProtected() = 0;
    virtual void SetFormProtected(bool protect) = 0;
    // Runs a Basic sub of the document's libraries ("Sub" or
    // "Library.Module.Sub"); a missing sub is an error.
    virtual void RunMacro(const CString& name) = 0;
    // Prints the whole document on a CUPS queue, or, for a name ending in
    // ".pdf" (any case), into that PDF file.
    virtual void Print(const CString& printer) = 0;
    // The document's body text, paragraphs separated by LF.
    virtual CString Text() = 0;
    // Shows the document's window at a place of the screen, or hides it.
    virtual void ShowWindow(bool show, int x, int y, int width, int height) = 0;
    // Whether the document changed since it was opened or last marked
    // unchanged: typed into, by a field's new text, by a macro.
    virtual bool IsModified() = 0;
    virtual void SetUnmodified() = 0;
};

// Opens a copy-free view of the file in the user's Writer (its macros
// allowed to run), hidden until ShowWindow. Throws CWriterError.
std::shared_ptr<IWriterDocument> OpenWriterDocument(const CString& path);
// Closes the documents and ends the Writer process, if one runs; the next
// OpenWriterDocument starts another.
void StopWriter();
// The process id of the running Writer, 0 when none runs.
int WriterProcessId();

} // namespace NPlat
