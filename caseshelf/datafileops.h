// The study store's operations on whole data files: CDataFile loads a
// study folder and saves a study into a new one beside its siblings;
// MergeFiles appends an update to a stored study; ConvertDicomPart10Files
// turns loose Part 10 files into one new data file per study. Failures are
// logged and reported by the result; nothing throws.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <memory>

class CDPatient;
class CDStudy;
class CGSecurity;
class CProgressCtrl;

namespace NDcm {
class CCharsetInfo;
}

namespace NCaseShelf {

class CTempDataFileName;

class CDataFile {
public:
    CDataFile() = default;
    // New data files go into root when the caller's path names no folder.
    explicit CDataFile(CString root) : m_root(std::move(root)) {}

    // The study of the folder, with the listed series and objects (empty
    // lists: all). The flags are kept for callers and carry nothing.
    std::unique_ptr<CDPatient> LoadFile(CString path, const RG<CGUID>& seriesUIDs, const RG<CGUID>& iodUIDs, bool,
                                        bool);
    std::unique_ptr<CDPatient> LoadFile(CString path, const RG<CGUID>& seriesUIDs, const RG<CGUID>& iodUIDs, bool flag);
    // Saves the study into *path, or, when that is empty or already holds a
    // data file, into a new folder named by a UID beside it (in the root
    // when *path names no folder); *path becomes the folder used.
    bool SaveFile(CString* path, const RG<CGUID>& uids, CDStudy* study, CProgressCtrl* progress);

private:
    CString m_root;
};

// Appends the update's study to the stored one and saves it in place. The
// update's folder is left as it is, for its owner to delete.
bool MergeFiles(CString studyPath, CTempDataFileName* update, bool updateIsChange, CGSecurity* security);

// One new data file below folder per study of the files, in the order the
// studies first appear; the files are moved into them. Appends the new
// folders to created and the files not taken over to failed.
bool ConvertDicomPart10Files(RG<CString>* created, RG<CString>* failed, const RG<CString>& files, CString folder,
                             const NDcm::CCharsetInfo* charset);

} // namespace NCaseShelf
