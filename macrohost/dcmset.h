// DICOM data for scripts: read-only views of a data set and of one DICOM
// object, and a writable view of a data set, each registered with a script
// host under a name of the caller's choice. The data stay the caller's and
// must outlive every script call.
#pragma once

#include "macrohost/script.h"

namespace NDcm {
class CSet;
}
class CDDicomIOD;
class CScrClassDcmSet;
class CScrClassDcmSetImage;
class CScrClassDcmSetWritable;

class CScrDcmSet {
public:
    CScrDcmSet() = default;
    CScrDcmSet(const CScrDcmSet&) = delete;
    CScrDcmSet& operator=(const CScrDcmSet&) = delete;
    ~CScrDcmSet();
    // Makes a new object pointed at the set (null: none yet).
    bool Init(NDcm::CSet* set);
    // Needs Init first.
    void SetDcmSet(NDcm::CSet* set);
    bool Register(COstrelScript* script, const CString& name);

private:
    CScrClassDcmSet* m_object = nullptr;
};

class CScrDcmSetImage {
public:
    CScrDcmSetImage();
    CScrDcmSetImage(const CScrDcmSetImage&) = delete;
    CScrDcmSetImage& operator=(const CScrDcmSetImage&) = delete;
    ~CScrDcmSetImage();
    void SetImage(CDDicomIOD* image);
    bool Register(COstrelScript* script, const CString& name);

private:
    CScrClassDcmSetImage* m_object;
};

class CScrDcmSetWritable {
public:
    CScrDcmSetWritable();
    CScrDcmSetWritable(const CScrDcmSetWritable&) = delete;
    CScrDcmSetWritable& operator=(const CScrDcmSetWritable&) = delete;
    ~CScrDcmSetWritable();
    void SetDcmSet(NDcm::CSet* set);
    const NDcm::CSet* GetDcmSet() const;
    bool Register(COstrelScript* script, const CString& name);

private:
    CScrClassDcmSetWritable* m_object;
};
