// NCaseShelf::CStoreLayout: where a stored study's files lie and what its
// DICOMDIR records hold, shared by the loading and the saving of studies:
// the three kinds of file set with their IDs, data roots and extensions,
// the numbered folder and file names and the search for a free one, the
// names a study keeps when it is saved again, the store's two private
// record elements and the contents of a record built from an object.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

#include <memory>

class CDContainerImpl;
class CDDicomIOD;

namespace NDcm {
class CDicomDirRecordType;
class CSet;
} // namespace NDcm

namespace NCaseShelf {

namespace NStorePath {
class CFolderIndex;
class CPlainFolders;
} // namespace NStorePath

// The kinds of file set; the numbers are those stored callers pass.
enum EFileSetType { fileSetStudy = 0, fileSetChange = 1, fileSetForeign = 2 };

inline constexpr const wchar_t* STR_FILESET_STUDY = L"Lumivue/Study";
inline constexpr const wchar_t* STR_FILESET_CHANGE = L"Lumivue/Change";
inline constexpr const wchar_t* STR_FILESET_FOREIGN = L"Lumivue/Foreign";
// The folder below the study folder that holds a foreign set's files.
inline constexpr const wchar_t* STR_FOREIGN_DATA_ROOT = L"DICOMDAT";

// A record's keys that had no value when it was written (tags).
inline constexpr NDcm::CTag tagStoreAbsentKeys{0x4103, 0x1001};
// The UIDs removed from a container, in change sets (UIDs).
inline constexpr NDcm::CTag tagStoreRemovedItems{0x4103, 0x1002};

// Numbers of the free-name search run from 0 to this bound, excluded.
inline constexpr int kMaxNameNumber = 100000;

class CStoreLayout {
public:
    // The study folder is the one that holds (or will hold) the DICOMDIR.
    CStoreLayout(EFileSetType type, CString studyFolder);

    // From now on each folder is read once for the names it holds without
    // regard to case (NStorePath::CFolderIndex), shared by the copies of
    // this layout: for a save, which searches a folder for every file.
    void IndexFolders();

    // The ID of the kind; any number other than study and change is foreign.
    static CString GetFileSetID(int type);

    EFileSetType GetType() const { return m_type; }
    const CString& GetStudyFolder() const { return m_studyFolder; }
    // Empty for study and change sets, else "DICOMDAT".
    CString GetDataRoot() const;
    // ".DCM" in study and change sets, none in foreign sets.
    CString GetExtension() const;
    // Whether a DICOMDIR written now carries private elements: the final
    // directory of a save (and the quota's size estimates) or the
    // provisional one written when a save begins.
    bool WritesPrivateElements(bool finalDirectory, bool allowPrivateInDicomdir) const;

    // The first free name base + format(i) for i from start on ("\"
    // between components, relative to the study folder unless absolute).
    // An existing folder is taken as it is when create is set in a study
    // or change set; with create a missing folder is made. Empty when all
    // numbers are taken or the folder cannot be made, so the object that
    // needs it fails to save. *full, when given, is its place on disk, as
    // GetFullPath would find it now.
    CString CreatePath(const CString& base, const wchar_t* format, int start, bool create,
                       CString* full = nullptr) const;
    CString CreateStudyFolder() const;
    CString CreateSeriesFolder(const CString& studyFolder) const;
    CString CreateImageFile(const CString& seriesFolder, int index, CString* full = nullptr) const;
    // The first two letters of the modality name the file.
    CString CreateNonImageFile(const CString& studyFolder, const CString& modality, int index,
                               CString* full = nullptr) const;

    // The place on disk of a relative path of the file set; empty when it
    // is no valid File ID or leads out of the study folder (logged).
    // Folders among plain are not looked at again (NStorePath::Find).
    CString GetFullPath(const CString& relativePath, NStorePath::CPlainFolders* plain = nullptr) const;
    // The same, with nothing logged.
    CString FindFullPath(const CString& relativePath, NStorePath::CPlainFolders* plain = nullptr) const;

    // The part of the file's path below the study folder ("\" between
    // components) when the file lies inside it; else empty.
    static CString KeptRelativePath(const CString& studyFolder, const CString& file);
    // The series folder a saved series keeps: the image's path from its
    // first "SRS" up to its file name, below the new study folder; empty
    // when the image does not lie in the folder the study was loaded from.
    static CString KeptSeriesFolder(const CString& loadedFrom, const CString& imageFile, const CString& studyFolder);

    // The data set of a record of the type built from source (may be null):
    // the keys of the type and the extra tags with the source's values
    // (Specific Character Set and private creators aside), the container's
    // override set over them, the store's private elements as this kind of
    // set carries them, and the character set of source where it encodes
    // every value, else ISO_IR 192; charsetFound, when given, tells
    // whether there was one.
    std::unique_ptr<NDcm::CSet> MakeRecordSet(const NDcm::CDicomDirRecordType& type, const CDDicomIOD* source,
                                              const RG<NDcm::CTag>& extra, const CDContainerImpl* container,
                                              bool* charsetFound = nullptr) const;

private:
    EFileSetType m_type;
    CString m_studyFolder;
    std::shared_ptr<NStorePath::CFolderIndex> m_index;
};

// Takes the store's private elements out of a record's set: the removed
// UIDs and the absent keys, the latter without Specific Character Set.
void ExtractSpecialItems(RG<CGUID>* removed, RG<NDcm::CTag>* absent, NDcm::CSet* set);

} // namespace NCaseShelf
