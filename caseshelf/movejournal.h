// NCaseShelf::CMoveJournal: how a save that moves files into a study
// folder survives being cut short. A moved file first gets a second name in
// the folder (a copy across file systems) and keeps its source until the
// folder's new DICOMDIR names it; the journal beside the folder
// ("<folder>.moves") lists the pairs, so that whatever kills the program,
// every file stays named by its source's index or the new one, and the
// next start finishes the move or takes it back.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <string>
#include <vector>

class CFile;

namespace NCaseShelf {

class CMoveJournal {
public:
    explicit CMoveJournal(const CString& studyFolder);
    ~CMoveJournal();
    CMoveJournal(const CMoveJournal&) = delete;
    CMoveJournal& operator=(const CMoveJournal&) = delete;

    // Starts the journal of a save, before the folder or its index is
    // touched; a journal left by an earlier save is recovered first.
    bool Begin();
    bool IsOpen() const { return m_out != nullptr; }
    // Before the file gets its second name.
    bool Add(const CString& destination, const CString& source);
    bool IsEmpty() const { return m_entries.empty(); }
    // Just before the final index replaces the folder's, which the journal
    // records, synced: only its replacement makes the moves final.
    bool Commit();
    // The final index names the files: the sources go, then the journal.
    // False (logged) when a source could not go; it stays as a copy.
    bool Finish();
    // No final index: the second names go (a file whose source is gone
    // goes back there), so do the folder's index and the folder itself
    // when this save made them, then the journal. Failures are logged.
    void RollBack();

    // A journal left by a save that was cut short is finished when the
    // index was replaced after its commit, else rolled back.
    static void Recover(const CString& studyFolder);
    // Every journal left in the store folder, for its study folders.
    static void RecoverAll(const CString& storeFolder);

private:
    struct SEntry {
        CString destination;
        CString source;
    };

    bool Write(const std::string& line, bool sync);
    // The identity of the folder's index now: "device:inode", "-" when none.
    std::string IndexIdentity() const;
    // Reads the journal's file; false when there is none.
    bool Load();
    void Remove();

    CString m_folder;
    std::string m_path;
    std::unique_ptr<CFile> m_out;
    std::vector<SEntry> m_entries;
    bool m_hadFolder = true;
    bool m_hadIndex = true;
    // The index before the commit; empty before the commit.
    std::string m_committedIndex;
};

} // namespace NCaseShelf
