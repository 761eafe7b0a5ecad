// NDcm::CDicomDirRecordType: a kind of DICOMDIR record (PATIENT, STUDY,
// SERIES, IMAGE, ...): its parent kind, the element that carries a record's
// instance UID and the keys a record takes over from the object it is built
// from. The kinds come from "dicomdir.xml" in the application data folder,
// read once into a process-wide registry, by type text and, for the variant
// of a kind that records one SOP class, by that class's UID; from
// "dicomdir.tab", the same content in tab-separated lines that the generator
// writes beside it, while that file names the hash of the XML file's bytes
// (parsing and validating the XML cost a study's load a few ms). ROOT and
// UNKNOWN are the registry's own. Problems with the file are logged only:
// the registry then holds what was read before the problem.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/querylevel.h"
#include "tagstream/tag.h"

#include <iosfwd>
#include <utility>
#include <vector>

class IXMLDOMNode;

namespace NDcm {

class CSet;

class CDicomDirRecordType {
public:
    // No record tags, no parent.
    CDicomDirRecordType(CString type, EQueryLevel level, CString typeParent, CTag instanceUidTag);
    CDicomDirRecordType(const CDicomDirRecordType&) = delete;
    CDicomDirRecordType& operator=(const CDicomDirRecordType&) = delete;

    const CString& GetType() const { return m_type; }
    const CString& GetTypeParent() const { return m_typeParent; }
    EQueryLevel GetLevel() const { return m_level; }
    // Null for ROOT and UNKNOWN.
    const CDicomDirRecordType* GetParent() const { return m_parent; }
    bool IsRoot() const { return m_parent == nullptr; }
    // Ascending, without duplicates.
    const RG<CTag>& GetRecordTags() const { return m_recordTags; }
    // The keys of type 1, which a record must hold with a value, and of
    // type 2, which it holds empty when the object has no value; ascending.
    const RG<CTag>& GetType1Tags() const { return m_type1Tags; }
    const RG<CTag>& GetType2Tags() const { return m_type2Tags; }
    // out becomes the record tags and extra, ascending, without duplicates.
    void GetTags(RG<CTag>* out, const RG<CTag>& extra) const;
    // The UID that identifies a record of this type: the one at the
    // instance-UID tag, else for an object record its Referenced SOP
    // Instance UID in File (0004,1511); empty when the type names no tag.
    CGUID FindInstanceUID(const CSet& set) const;

    bool IsImage() const { return m_type == L"IMAGE"; }
    bool IsPresentationState() const { return m_type == L"PRESENTATION"; }
    bool IsStructuredReport() const { return m_type == L"SR DOCUMENT"; }
    bool IsKeyNote() const { return m_type == L"KEY OBJECT DOC"; }

    // The registry's types; a type the file could not give is UNKNOWN.
    static const CDicomDirRecordType& GetInstanceUnknown();
    static const CDicomDirRecordType& GetInstanceRoot();
    static const CDicomDirRecordType& GetInstancePatient();
    static const CDicomDirRecordType& GetInstanceStudy();
    static const CDicomDirRecordType& GetInstanceSeries();
    // Null, with a warning, when the registry has no such type.
    static const CDicomDirRecordType* FindInstanceFromType(CString type);
    static const CDicomDirRecordType* FindInstanceFromUID(CGUID sopClass);

    // Empties the registry so that the next call reads the file again. For
    // tools and tests: record types handed out before become invalid.
    static void Reset();

private:
    void SetTags(const RG<CTag>& a, const RG<CTag>& b);
    void SetKeyTypes(const RG<CTag>& type1, const RG<CTag>& type2);
    void SetParent(const CDicomDirRecordType* parent) { m_parent = parent; }

    // (tag, type) texts of a record type's keys.
    using CKeys = std::vector<std::pair<CString, CString>>;
    struct SDirRec;

    static void Load();
    static bool LoadDicomDirXML();
    static void StartRegistry();
    // May throw _com_error.
    static bool LoadDicomDirXMLX(CString path);
    static bool LoadDicomDirTable(const std::vector<std::vector<CString>>& lines, const CString& path);
    static bool LoadDirRec(const SDirRec& rec);
    // The fixed types and every type's parent; path names the file in the log.
    static bool Complete(const CString& path);

    CString m_type;
    EQueryLevel m_level;
    CString m_typeParent;
    CTag m_instanceUidTag;
    RG<CTag> m_recordTags;
    RG<CTag> m_type1Tags;
    RG<CTag> m_type2Tags;
    const CDicomDirRecordType* m_parent = nullptr;
};

} // namespace NDcm

// The level number.
std::wostream& operator<<(std::wostream& os, const NDcm::CDicomDirRecordType& type);
