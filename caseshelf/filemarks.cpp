/*
 * Holds one mark per normalised path, so a later mark for a file replaces the earlier one.
 * MarkOldFiles therefore has to run before the files in use are marked, since it sets whatever it
 * finds to deletion. DeleteMarked comes last and removes what still carries that mark.
 */
#include "caseshelf/filemarks.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/sysutil.h"
#include "platform/fileops.h"
#include "platform/lasterror.h"

namespace NCaseShelf {

CString CFileMarks::Key(const CString& file) { return NGFileUtils::GetNormalizedPath(file); }

void CFileMarks::MarkOldFiles(const CString& folder) {
    RG<CString> files;
    NGFileUtils::GetFileList(&files, Key(folder) + L"/*.*", true, true);
    for (int i = 0; i < files.GetSize(); ++i) Mark(files[i], actionDelete);
}

void CFileMarks::Mark(const CString& file, EAction action, const CString& other) {
    // The source's mark goes first: when both names normalise to the same path, the mark set below
    // still stands instead of being erased.
    if (action == actionMoved && !other.IsEmpty()) m_marks.erase(Key(other));
    const CString key = Key(file);
    m_marks[key] = SMark{key, other, action};
}

int CFileMarks::Count(EAction action) const {
    int n = 0;
    for (const auto& [path, mark] : m_marks) n += mark.action == action ? 1 : 0;
    return n;
}

void CFileMarks::GetDelayed(RG<CString>* files) const {
    files->RemoveAll();
    for (const auto& [path, mark] : m_marks)
        if (mark.action == actionDelayed) files->Add(mark.file);
}

const CFileMarks::SMark* CFileMarks::Find(const CString& file) const {
    const auto it = m_marks.find(Key(file));
    return it == m_marks.end() ? nullptr : &it->second;
}

// A file that another process holds open is unlinked all the same here
// (the reader keeps its data until it closes it), so no file is ever left
// for later deletion.
bool CFileMarks::DeleteMarked() {
    for (auto& [path, mark] : m_marks) {
        if (mark.action != actionDelete) continue;
        NPlat::SetLastError(0);
        // A deleted file keeps its mark, so Count(actionDelete) gives the same number before and
        // after.
        if (NPlat::RemoveFile(path.ToUtf8())) continue;
        NGEventLog::LogIf(NGEventLog::Error, 11357, [&, &file = path] {
            return NGEventLog::CMessage(L"%1: %2: failed to delete file") << file << NGUtil::FormatLastError();
        });
        return false;
    }
    return true;
}

} // namespace NCaseShelf
