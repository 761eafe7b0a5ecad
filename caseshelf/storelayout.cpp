/*
 * Chooses names and places for the files of a stored study and builds the data sets of its
 * DICOMDIR records; the kind of file set decides data root, extension, reuse of folders and
 * private elements. The methods that create folder and file names all come down to CreatePath,
 * which counts upward to a number it can use. Names are normally relative to the study folder with
 * backslashes, and NStorePath turns them into places on disk. The static Kept methods go the other
 * way, from a file's place to a relative name. MakeRecordSet puts the store's private elements
 * into a record, and ExtractSpecialItems takes them out again.
 */
#include "caseshelf/storelayout.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "caseshelf/storepath.h"
#include "modelcore/containerimpl.h"
#include "modelcore/dicomiod.h"
#include "platform/fileops.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"
#include "tagstream/value.h"

#include <algorithm>
#include <cwctype>

namespace NCaseShelf {

CStoreLayout::CStoreLayout(EFileSetType type, CString studyFolder)
    : m_type(type), m_studyFolder(NGFileUtils::GetNormalizedPath(std::move(studyFolder))) {}

void CStoreLayout::IndexFolders() {
    // An index already there is kept, so a second call loses nothing. A copy of the layout shares
    // it only when copied after this call.
    if (!m_index) m_index = std::make_shared<NStorePath::CFolderIndex>();
}

CString CStoreLayout::GetFileSetID(int type) {
    switch (type) {
    case fileSetStudy: return STR_FILESET_STUDY;
    case fileSetChange: return STR_FILESET_CHANGE;
    default: return STR_FILESET_FOREIGN;
    }
}

CString CStoreLayout::GetDataRoot() const {
    return m_type == fileSetForeign ? CString(STR_FOREIGN_DATA_ROOT) : CString();
}

CString CStoreLayout::GetExtension() const { return m_type == fileSetForeign ? CString() : CString(L".DCM"); }

bool CStoreLayout::WritesPrivateElements(bool finalDirectory, bool allowPrivateInDicomdir) const {
    // The two writes differ for every kind of set: a foreign set's private
    // elements serve the save while it runs, a study's the later readers.
    const bool foreign = m_type == fileSetForeign;
    if (finalDirectory) return foreign ? allowPrivateInDicomdir : true;
    return foreign ? true : allowPrivateInDicomdir;
}

CString CStoreLayout::CreatePath(const CString& base, const wchar_t* format, int start, bool create,
                                 CString* place) const {
    // A negative start counts as 0; a start of kMaxNameNumber or more tries nothing and yields an
    // empty path.
    for (int i = std::max(start, 0); i < kMaxNameNumber; ++i) {
        CString name;
        name.Format(format, i);
        const CString candidate = base.IsEmpty() ? name : base + L"\\" + name;
        const bool absolute = candidate[0] == L'/';
        // The look-up that found nothing there needs no second look.
        bool absent = false;
        const CString full = absolute ? NStorePath::Join(CString(), candidate)
                                      : NStorePath::Find(m_studyFolder, candidate, m_index.get(), nullptr, &absent);
        // A name that would lead out of the folder is never used.
        if (full.IsEmpty()) return CString();
        if (place) *place = absolute ? CString() : full;
        NPlat::SFileFacts facts;
        if (!absent && NPlat::GetFileFacts(full.ToUtf8(), &facts, false)) {
            // Only a study or change set with create set reuses a taken name; otherwise the next
            // number is tried.
            if (m_type == fileSetForeign || !create) continue;
            return candidate;
        }
        if (create && !NGFileUtils::CreateDirectoryW(full)) {
            LogIf(NGEventLog::Error, 11372,
                  [&] { return NGEventLog::CMessage(L"%1: failed to create directory") << full; });
            if (place) place->Empty();
            return CString();
        }
        return candidate;
    }
    // The last taken name may still stand in *place, so it is cleared.
    if (place) place->Empty();
    return CString();
}

// With SDY00000 present, a study set gets SDY00000 again, while a foreign set goes on to
// DICOMDAT\SDY00001.
CString CStoreLayout::CreateStudyFolder() const { return CreatePath(GetDataRoot(), L"SDY%05d", 0, true); }

CString CStoreLayout::CreateSeriesFolder(const CString& studyFolder) const {
    // The folder is not made here, only its name chosen.
    return CreatePath(studyFolder, L"SRS%05d", 0, false);
}

CString CStoreLayout::CreateImageFile(const CString& seriesFolder, int index, CString* full) const {
    // Index 7 gives IMG00007.DCM, or IMG00007 in a foreign set, if that name is free.
    return CreatePath(seriesFolder, (CString(L"IMG%05d") + GetExtension()).GetString(), index, false, full);
}

CString CStoreLayout::CreateNonImageFile(const CString& studyFolder, const CString& modality, int index,
                                         CString* full) const {
    // The prefix becomes part of a format string, so replacing other characters also keeps a
    // percent sign out of it. "MR" with index 3 tries MR00003.DCM first; an empty modality leaves
    // just the digits.
    CString format = modality.Left(2);
    // The prefix is a file name: only what a File ID may hold.
    for (int i = 0; i < format.GetLength(); ++i)
        if (!iswalnum(format[i]) || format[i] > 0x7F) format.SetAt(i, L'_');
    // Upper-casing must come before the number format is added, or %05d would turn into %05D.
    format.MakeUpper();
    format += L"%05d";
    format += GetExtension();
    return CreatePath(studyFolder, format.GetString(), index, false, full);
}

CString CStoreLayout::FindFullPath(const CString& relativePath, NStorePath::CPlainFolders* plain) const {
    return NStorePath::Find(m_studyFolder, relativePath, m_index.get(), plain);
}

CString CStoreLayout::GetFullPath(const CString& relativePath, NStorePath::CPlainFolders* plain) const {
    const CString full = FindFullPath(relativePath, plain);
    if (full.IsEmpty())
        LogIf(NGEventLog::Error, 11398, [&] {
            return NGEventLog::CMessage(L"%1: file reference %2 leads out of the study folder: not used")
                   << m_studyFolder << relativePath;
        });
    return full;
}

CString CStoreLayout::KeptRelativePath(const CString& studyFolder, const CString& file) {
    // The closing slash keeps /a/s from matching /a/s2/x. An empty folder would leave just "/", a
    // prefix of every absolute path, hence the length test below.
    const CString folder = NGFileUtils::GetNormalizedPath(studyFolder) + L"/";
    CString path = file;
    path.Replace(L"\\", L"/");
    if (folder.GetLength() <= 1 || path.GetLength() <= folder.GetLength() ||
        path.Left(folder.GetLength()).CompareNoCase(folder) != 0)
        return CString();
    CString relative = path.Mid(folder.GetLength());
    relative.Replace(L"/", L"\\");
    return NStorePath::IsSafeRelativePath(relative) ? relative : CString();
}

CString CStoreLayout::KeptSeriesFolder(const CString& loadedFrom, const CString& imageFile,
                                       const CString& studyFolder) {
    if (loadedFrom.IsEmpty()) return CString();
    const CString relative = KeptRelativePath(loadedFrom, imageFile);
    // For DICOMDAT\SDY00000\SRS00002\IMG00001, srs is 18 and leaf is 26, so the eight characters
    // SRS00002 are kept. Where leaf is not beyond srs, "SRS" occurs only in the file name and
    // there is no folder to keep.
    const int srs = relative.Find(L"SRS");
    const int leaf = relative.ReverseFind(L'\\');
    if (relative.IsEmpty() || srs < 0 || leaf <= srs) return CString();
    const CString series = relative.Mid(srs, leaf - srs);
    return studyFolder.IsEmpty() ? series : studyFolder + L"\\" + series;
}

std::unique_ptr<NDcm::CSet> CStoreLayout::MakeRecordSet(const NDcm::CDicomDirRecordType& type, const CDDicomIOD* source,
                                                        const RG<NDcm::CTag>& extra, const CDContainerImpl* container,
                                                        bool* charsetFound) const {
    auto set = std::make_unique<NDcm::CSet>();
    RG<NDcm::CTag> keys;
    type.GetTags(&keys, extra);
    RG<NDcm::CTag> missing;
    for (const NDcm::CTag& key : keys) {
        // The character set is settled at the end from the finished values, so it is neither
        // copied nor listed as absent.
        if (key == NDcm::tagSpecificCharacterSet || key.IsPrivateCreator()) continue;
        const NDcm::CValue* value = source ? source->FindValue(key) : nullptr;
        if (value)
            set->InsertValueFromSet(key, *value, source->GetSet());
        else
            missing.Add(key);
    }
    // The list reflects the source alone: a key that only the container's override set supplies is
    // still listed as absent. Without a source, every key not skipped above is listed.
    if (m_type != fileSetForeign && !missing.IsEmpty()) set->InsertValue(tagStoreAbsentKeys, missing);
    if (container) {
        set->InsertSet(container->GetOverrideSet());
        if (m_type == fileSetChange && !container->GetRemovedItems().IsEmpty())
            set->InsertValue(tagStoreRemovedItems, container->GetRemovedItems());
    }
    // The record names its values as the object it is built from does, so
    // that the index and the file agree; UTF-8 where that cannot hold one.
    NDcm::CCharsetInfo wanted, charsets;
    if (source) wanted.FromString(source->GetString(NDcm::tagSpecificCharacterSet));
    // The fit has to follow the last insertion, since it must cover the override values too. When
    // none is found the set is still returned, and only charsetFound tells the caller.
    const bool found = NDcmValidator::FitCharsetInfo(&charsets, *set, wanted);
    if (found) set->SetCharsetInfo(charsets);
    if (charsetFound) *charsetFound = found;
    return set;
}

// Both lists are cleared first, so a record without these elements leaves them empty rather than
// with a previous record's entries. Each value is read before it is removed from the set.
void ExtractSpecialItems(RG<CGUID>* removed, RG<NDcm::CTag>* absent, NDcm::CSet* set) {
    removed->RemoveAll();
    absent->RemoveAll();
    set->GetValue(tagStoreRemovedItems, removed);
    set->RemoveValue(tagStoreRemovedItems);
    set->GetValue(tagStoreAbsentKeys, absent);
    set->RemoveValue(tagStoreAbsentKeys);
    for (int i = 0; i < absent->GetSize(); ++i)
        if ((*absent)[i] == NDcm::tagSpecificCharacterSet) {
            // Removal shifts the later entries, so the loop stops here instead of going on with a
            // stale index.
            absent->RemoveAt(i);
            break;
        }
}

} // namespace NCaseShelf
