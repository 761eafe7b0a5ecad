// CCommandLoadStudy: the loading of images that the database service
// stored for a study the viewer shows or awaits, one command per event on
// the database event client's "StudyLoader" processor. The worker reads
// the files (those of another study than the event's are not taken); each
// step that touches the viewer runs on the user-interface thread while the
// worker waits, and the new tree is offered to the desktop every 500 ms
// until no other operation holds the desktop.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"

#include <functional>
#include <memory>

class CDPatient;
class CViewedPatients;
class CViewing_DB_Client;

class CCommandLoadStudy : public CGCmd {
public:
    // Between two offers of the tree to a desktop that is busy.
    static constexpr int kRetryMs = 500;

    CCommandLoadStudy(const CGUID& studyUID, const RG<CGUID>& sopUIDs, const CString& aeTitle,
                      const CString& hostName, const RG<CString>& fileNames, ref_ptr<CViewing_DB_Client> client);

    // Also ends a wait between two offers at once.
    void CancelExecution() override;

    const CGUID& GetStudyUID() const { return m_studyUID; }
    const RG<CString>& GetFileNames() const { return m_fileNames; }

    // Called on the user-interface thread at each offer of a tree, with
    // whether the desktop took it (or there was nothing left to add); for
    // tests that count the offers. Set and cleared on that thread.
    using OfferObserver = std::function<void(bool taken)>;
    static void SetOfferObserver(OfferObserver observer);

protected:
    ~CCommandLoadStudy() override;
    // True when the tree was handed over or nothing was left to do; false
    // when the study is neither shown nor awaited, or when cancelled.
    bool DoExecute() override;

private:
    // ---- on the user-interface thread ----
    // The study is shown, or awaited from this sender (its lock then taken).
    static bool Admit(CCommandLoadStudy* command);
    // True once the tree went to the desktop or nothing is left to add.
    static bool Offer(CCommandLoadStudy* command);
    bool IsShown(CViewedPatients** record) const;
    bool TakeImportLock(CViewedPatients* record) const;

    // ---- on the worker ----
    void ReadFiles();

    std::unique_ptr<CDPatient> m_tree;
    CGUID m_studyUID;
    RG<CGUID> m_sopUIDs;
    CString m_aeTitle;
    CString m_hostName;
    RG<CString> m_fileNames;
    ref_ptr<CViewing_DB_Client> m_client;
    // Set by a cancel: ends the pause between two offers.
    CEvent m_cancelWake{false, true};
};
