// NCaseShelf::CFileMarks: what a save does with each file of a study
// folder. Every file already there starts marked for deletion; the files
// the new file set uses are then marked as kept, copied, moved or written,
// and once the new DICOMDIR is in place the rest are deleted. The marks
// also count what the save did.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <map>

namespace NCaseShelf {

class CFileMarks {
public:
    // The numbers are those callers read back from a save's counters.
    enum EAction {
        actionDelete = 0, // left over; deleted after the DICOMDIR was written
        actionCopied = 1, // copied in from the other path
        actionMoved = 2, // moved in from the other path
        actionKept = 3, // already in place, untouched
        actionDelayed = 4, // in use elsewhere, left for later deletion
        actionCreated = 5, // written by the store
    };

    struct SMark {
        CString file;
        CString other;
        EAction action = actionDelete;
    };

    void Clear() { m_marks.clear(); }
    // Marks every file below the folder, sub-folders included, for deletion.
    void MarkOldFiles(const CString& folder);
    // A move also drops the mark of its source: the file is no longer there.
    void Mark(const CString& file, EAction action, const CString& other = CString());
    int Count(EAction action) const;
    // Empties the list, then appends the files left for later deletion.
    void GetDelayed(RG<CString>* files) const;
    // Deletes the files still marked for deletion, in path order; false
    // (logged) at the first that cannot be deleted, the rest left alone.
    bool DeleteMarked();
    // The mark of the file, or null.
    const SMark* Find(const CString& file) const;

private:
    static CString Key(const CString& file);

    std::map<CString, SMark> m_marks;
};

} // namespace NCaseShelf
