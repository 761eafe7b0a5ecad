// ISaveDataQuestion: the Save Data dialog as the leave step fills, shows and
// reads it; a factory set by the viewer's user interface makes it.
#pragma once

#include "basecraft/rg.h"
#include "modelcore/codeditem.h"
#include "platform/cstring.h"

#include <functional>
#include <memory>

class CWnd;

class ISaveDataQuestion {
public:
    virtual ~ISaveDataQuestion() = default;

    virtual void SetLabels(const CString& current, const RG<CString>& statuses) = 0;
    virtual void SetCaption(const CString& caption) = 0;
    virtual void SetChangeFlags(unsigned long mask) = 0;
    virtual void SetPresentationStatesChanged(bool changed) = 0;
    virtual void SetNewKeyNotes(bool untitled) = 0;
    // Whether the user asked not to be shown the dialog again.
    virtual bool CanSkip() = 0;
    // IDYES save, IDNO leave unsaved, anything else stops the leave.
    virtual int DoModal() = 0;

    virtual unsigned long GetChangeFlags() const = 0;
    virtual CString GetPresentationLabel() const = 0;
    virtual CString GetPresentationDescription() const = 0;
    virtual CString GetStatus() const = 0;
    virtual CString GetKeyNoteText() const = 0;
    virtual CDCodedItem GetKeyNoteLabel() const = 0;
};

namespace NViewLeave {

// (owner, every study read-only) -> the dialog.
using SaveDataFactory = std::function<std::unique_ptr<ISaveDataQuestion>(CWnd*, bool)>;
// Replaces the factory; an empty one restores the viewer's Save Data dialog.
void SetSaveDataFactory(SaveDataFactory factory);

} // namespace NViewLeave
