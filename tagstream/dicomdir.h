// NDcm::CDicomDir: one DICOMDIR file in memory, a tree of directory records
// (patients, studies, series and the objects below them) under a root,
// each record with its record type and data set, and the file-set
// identification. It is read from the file of a file-set folder, built from
// DICOM objects and written back, and searched like a query/retrieve
// source. Referenced File IDs stay in the records as they are ("\" between
// components); where a file is opened or its path reported, the ID must be
// a valid File ID that leads to a place inside the file-set folder.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "tagstream/strm.h"

#include <map>
#include <memory>
#include <vector>

namespace NDcm {

class CDicomDirRecordType;
class CSet;

// The name of the index file in a file-set folder.
inline constexpr const wchar_t* STR_DICOMDIR = L"DICOMDIR";

class CDicomDir {
public:
    // One directory record: its type, its data set (never null), its
    // identifying UID and where its item lies in the file.
    class CNode {
    public:
        CNode(const CDicomDirRecordType& type, std::unique_ptr<CSet> set, ULONGLONG offset = 0);
        ~CNode();
        CNode(const CNode&) = delete;
        CNode& operator=(const CNode&) = delete;

        const CDicomDirRecordType& GetRecordType() const { return *m_type; }
        CNode* GetParent() { return m_parent; }
        const CNode* GetParent() const { return m_parent; }
        int GetChildCount() const { return static_cast<int>(m_children.size()); }
        CNode* GetChild(int index) { return m_children.at(static_cast<std::size_t>(index)).get(); }
        const CNode* GetChild(int index) const { return m_children.at(static_cast<std::size_t>(index)).get(); }
        CSet& GetSet() { return *m_set; }
        const CSet& GetSet() const { return *m_set; }
        const CGUID& GetInstanceUID() const { return m_instanceUid; }
        // Of the item in the file read or last written; 0 for a record made in memory.
        ULONGLONG GetOffset() const { return m_offset; }

        // The first child with that instance UID, else null.
        CNode* FindChild(const CGUID& uid);
        const CNode* FindChild(const CGUID& uid) const;
        // Fills what is asked for: the record's elements without group 0004
        // and private creators (private elements re-homed), its Referenced
        // File ID (empty when the ID is not a valid File ID), and the UIDs
        // of the referenced file. The record type.
        const CDicomDirRecordType* GetNodeInfo(CSet* set, CString* fileId, PART10INFO* info) const;
        // Records the referenced file: the ID in upper case, the three UIDs;
        // the instance UID becomes the file's SOP instance UID.
        void SetPart10Info(CString fileId, const PART10INFO& info);
        // The bytes the record's item takes when written (next offset 0);
        // 0 when it cannot be written. Puts the link elements into the set.
        ULONGLONG CalculateLength(bool wholeSets) const;

    private:
        friend class CDicomDir;

        void AddChild(std::unique_ptr<CNode> child);
        // The instance UID from the set, by the record type.
        void UpdateInstanceUID();
        // Study and series records need an instance UID; logged when missing.
        bool Check() const;
        // The four link elements the writer puts into a record.
        void SetLinks(ULONGLONG next, ULONGLONG firstChild) const;

        const CDicomDirRecordType* m_type;
        CNode* m_parent = nullptr;
        std::vector<std::unique_ptr<CNode>> m_children;
        std::unique_ptr<CSet> m_set;
        CGUID m_instanceUid;
        ULONGLONG m_offset = 0;
    };

    explicit CDicomDir(CString dirRoot = CString());
    ~CDicomDir();
    CDicomDir(const CDicomDir&) = delete;
    CDicomDir& operator=(const CDicomDir&) = delete;

    void SetDirRoot(CString dirRoot) { m_dirRoot = std::move(dirRoot); }
    const CString& GetDirRoot() const { return m_dirRoot; }
    // The dir root, "\" and "DICOMDIR".
    CString GetPathName() const;
    void SetFileSetID(CString id) { m_fileSetId = std::move(id); }
    const CString& GetFileSetID() const { return m_fileSetId; }
    const PART10INFO& GetPart10Info() const { return m_part10Info; }
    CGUID GetUIDInstance() const { return m_part10Info.m_sopInstanceUID; }
    CGUID GetUIDImplementation() const { return m_implementationUid; }
    // A record read had a missing or unknown record type.
    bool HasUnknownRecords() const { return m_unknownRecords; }

    // ---- reading -------------------------------------------------------------
    // Replaces the tree with the file's records; with allowFileRefs large
    // values may stay in the file. False when the folder, the file or its
    // meta information cannot be used or a study or series record has no
    // instance UID; broken links only log and leave the tree as far as it
    // could be linked.
    bool Read(bool allowFileRefs = false);
    // Whether the file opens and its meta information reads (which fills
    // the Part 10 information and the implementation UID); no records.
    bool Open();
    void Clear();

    // ---- the tree ------------------------------------------------------------
    bool HasRootNode() const { return m_root != nullptr; }
    // Made empty when there is none.
    CNode* GetRootNode();
    // Null when there is none.
    const CNode* GetRootNode() const { return m_root.get(); }
    // The children of node (the root when null), of exactly that type, or
    // all but UNKNOWN records without one.
    void GetChildNodes(RG<const CNode*>* out, const CNode* node, const CDicomDirRecordType* type) const;
    const CNode* GetParentNode(const CNode* node) const { return node ? node->GetParent() : nullptr; }
    const CSet* GetNodeData(const CNode* node) const { return node ? &node->GetSet() : nullptr; }
    CNode* FindStudyNode(const CGUID& study);
    const CNode* FindStudyNode(const CGUID& study) const;
    CNode* FindSeriesNode(const CGUID& study, const CGUID& series);
    const CNode* FindSeriesNode(const CGUID& study, const CGUID& series) const;
    CNode* FindInstanceNode(const CGUID& study, const CGUID& series, const CGUID& instance);
    const CNode* FindInstanceNode(const CGUID& study, const CGUID& series, const CGUID& instance) const;
    // Every study record of that UID, patient by patient.
    void FindStudyNodes(RG<CNode*>* out, const CGUID& study);
    // Removes and deletes the node and its subtree; not the root.
    void RemoveNode(const CNode* node);
    // The valid Referenced File IDs of the object records, in tree order.
    void GetAllFileIDs(RG<CString>* out) const;
    // The path of a file or folder that a File ID names in the file set;
    // false, logged, when the ID is no valid File ID or leads out of the
    // folder. A component missing under its exact name is found without
    // regard to case.
    bool ResolveFileID(const CString& fileId, CString* path) const;

    // ---- building and writing -----------------------------------------------
    // Adds the object's record under its series, study and patient records,
    // making those that are missing.
    bool AddIOD(const CSet& set, const PART10INFO& info, CString fileId);
    // Reads the Part 10 file at path and adds it with AddIOD.
    bool ScanFile(CString path, CString fileId);
    // Indexes the listed files (pairwise with their File IDs) into a new
    // tree and writes the file; the file is written even when some failed.
    bool Create(const RG<CString>& paths, const RG<CString>& fileIds);
    // The record type from the set's Directory Record Type. A null parent
    // gives the root (made when missing) and the set is dropped.
    CNode* AddNode(CNode* parent, std::unique_ptr<CSet> set);
    // The node takes the set as it is.
    CNode* AddNodeWithSet(const CDicomDirRecordType& type, CNode* parent, std::unique_ptr<CSet> set);
    // The node takes the type's keys from source.
    CNode* AddNodeFromSet(const CDicomDirRecordType& type, CNode* parent, const CSet& source);
    // Puts into the record the keys of its type that source, the object's
    // data set, lacks (type 2 empty, type 1 derived or invented), as every
    // record this directory builds gets them; for records built elsewhere
    // too. dicomdirkeys.cpp has the rules.
    void CompleteKeys(const CDicomDirRecordType& type, const CSet& source, CSet* record);
    // Writes the file: beside the old one first, which it then replaces,
    // so that a failed write leaves the old file as it was. Without
    // wholeSets the records lose their group lengths and private elements.
    bool Write(bool wholeSets = true);

    // ---- query ---------------------------------------------------------------
    // One result per record that matches the C-FIND style identifier keys
    // at its Query/Retrieve Level, in record order. False, with no results,
    // for a refused query.
    bool Query(std::vector<std::unique_ptr<CSet>>* results, const CSet& keys) const;

private:
    using CNodeMap = std::map<ULONGLONG, std::unique_ptr<CNode>>;

    bool Check() const;
    // The records of the file by the offsets of their items, the root at 0.
    // path: the file the stream reads, empty when its records may not be
    // read in parts (through streams of their own).
    bool ReadNodeMap(CNodeMap* nodes, CStrm* strm, const CString& path);
    // The records of a long sequence read on several threads, the stream
    // then past the sequence; false, with the stream where it was and
    // nothing read, when they are to be read one after the other.
    bool ReadRecordsInParts(CStrm* strm, unsigned int length, const CString& path,
                            std::map<ULONGLONG, std::unique_ptr<CSet>>* items) const;
    // Links the records below node as the offsets in their sets say.
    void AddChildren(CNode* node, CNodeMap* nodes, int depth);
    // The DICOMDIR file as found on disk (its name without regard to case).
    CString FindPathName() const;
    CNode* CreateStudyNode(const CSet& set);
    // A node of the type with the type's keys from source, completed; null
    // when its check fails.
    std::unique_ptr<CNode> MakeNode(const CDicomDirRecordType& type, const CSet& source);
    // The value of a type 1 key that source lacks; empty when no rule makes one.
    CString DeriveKey(CTag tag, const CSet& source);
    // Completes the records below node from the files they refer to.
    bool CompleteChildren(CNode* node);
    void CompleteFromFile(CNode* node) const;
    bool CreateInternal(bool wholeSets);
    bool WriteTo(CStrm* strm, bool wholeSets);
    // The items of node's subtree in the order of the file; in the first
    // pass every node takes the position it is written at as its offset.
    void WriteNodesX(CStrm* strm, CNode* node, bool wholeSets, bool firstPass);
    bool WriteFileset(CStrm* strm);
    bool WriteDirRecord(CStrm* strm) const;

    CString m_dirRoot;
    CString m_fileSetId = L"VAULTINE";
    PART10INFO m_part10Info;
    bool m_unknownRecords = false;
    std::unique_ptr<CNode> m_root;
    CGUID m_implementationUid;
    // Running numbers of the keys invented for records whose objects lack them.
    struct SInvented {
        int patientIds = 0;
        int studyIds = 0;
        int seriesNumbers = 0;
        int instanceNumbers = 0;
    };
    SInvented m_invented;
};

} // namespace NDcm
