// The RIS item interfaces: patients, studies, series, images, results and
// interpretations with their safe forms, and the entries of the three kinds
// of list. A parent holds its children counted; a child's link to its
// parent holds no count. Getters of links and children return a new counted
// reference, empty when there is none.
#pragma once

#include "orderlink/risbase.h"

class IRisWorkList;
class IRisPatientList;
class IRisStudyList;
class IRisWorkListItem;
class IRisPatientListItem;
class IRisStudyListItem;
class IRisStudy;
class IRisSeries;
class IRisResult;
class IRisSafeResult;

class LV_ORDERLINK_API IRisPatient : public IRisBase {
public:
    virtual bool SetWorkListItem(ref_ptr<IRisWorkListItem> item) = 0;
    virtual ref_ptr<IRisWorkListItem> GetWorkListItem() const = 0;
    virtual bool SetPatientListItem(ref_ptr<IRisPatientListItem> item) = 0;
    virtual ref_ptr<IRisPatientListItem> GetPatientListItem() const = 0;
    virtual bool SetStudyListItem(ref_ptr<IRisStudyListItem> item) = 0;
    virtual ref_ptr<IRisStudyListItem> GetStudyListItem() const = 0;
    virtual void StudyRemoveAll() = 0;
    virtual void StudyRemoveAt(int index) = 0;
    virtual int StudyAdd(ref_ptr<IRisStudy> study) = 0;
    // -1 while the studies have not been filled.
    virtual int StudyGetSize() const = 0;
    virtual ref_ptr<IRisStudy> StudyGetAt(int index) const = 0;

protected:
    ~IRisPatient() override;
};

class LV_ORDERLINK_API IRisStudy : public IRisBase {
public:
    virtual bool SetPatient(ref_ptr<IRisPatient> patient) = 0;
    virtual ref_ptr<IRisPatient> GetPatient() const = 0;
    virtual void SeriesRemoveAll() = 0;
    virtual void SeriesRemoveAt(int index) = 0;
    virtual int SeriesAdd(ref_ptr<IRisSeries> series) = 0;
    virtual int SeriesGetSize() const = 0;
    virtual ref_ptr<IRisSeries> SeriesGetAt(int index) const = 0;
    virtual void ResultRemoveAll() = 0;
    virtual void ResultRemoveAt(int index) = 0;
    virtual int ResultAdd(ref_ptr<IRisResult> result) = 0;
    virtual int ResultGetSize() const = 0;
    virtual ref_ptr<IRisResult> ResultGetAt(int index) const = 0;

protected:
    ~IRisStudy() override;
};

class LV_ORDERLINK_API IRisImage : public IRisBase {
public:
    virtual bool SetSeries(ref_ptr<IRisSeries> series) = 0;
    virtual ref_ptr<IRisSeries> GetSeries() const = 0;

protected:
    ~IRisImage() override;
};

class LV_ORDERLINK_API IRisSeries : public IRisBase {
public:
    virtual bool SetStudy(ref_ptr<IRisStudy> study) = 0;
    virtual ref_ptr<IRisStudy> GetStudy() const = 0;
    virtual void ImageRemoveAll() = 0;
    virtual void ImageRemoveAt(int index) = 0;
    virtual int ImageAdd(ref_ptr<IRisImage> image) = 0;
    virtual int ImageGetSize() const = 0;
    virtual ref_ptr<IRisImage> ImageGetAt(int index) const = 0;

protected:
    ~IRisSeries() override;
};

class LV_ORDERLINK_API IRisInterpretation : public IRisBase {
public:
    virtual bool SetResult(ref_ptr<IRisResult> result) = 0;
    virtual ref_ptr<IRisResult> GetResult() const = 0;

protected:
    ~IRisInterpretation() override;
};

class LV_ORDERLINK_API IRisResult : public IRisBase {
public:
    virtual bool SetStudy(ref_ptr<IRisStudy> study) = 0;
    virtual ref_ptr<IRisStudy> GetStudy() const = 0;
    virtual void InterpretationRemoveAll() = 0;
    virtual void InterpretationRemoveAt(int index) = 0;
    virtual int InterpretationAdd(ref_ptr<IRisInterpretation> interpretation) = 0;
    virtual int InterpretationGetSize() const = 0;
    virtual ref_ptr<IRisInterpretation> InterpretationGetAt(int index) const = 0;

protected:
    ~IRisResult() override;
};

// A result as it is retrieved from, stored to or removed from the RIS.
class LV_ORDERLINK_API IRisSafeInterpretation : public IRisBase {
public:
    virtual ref_ptr<IRisSafeResult> GetResult() const = 0;
    virtual bool SetResult(ref_ptr<IRisSafeResult> result) = 0;

protected:
    ~IRisSafeInterpretation() override;
};

class LV_ORDERLINK_API IRisSafeResult : public IRisBase {
public:
    virtual int InterpretationAdd(ref_ptr<IRisSafeInterpretation> interpretation) = 0;
    // False, nothing changed, for an index outside the list.
    virtual bool InterpretationRemoveAt(int index) = 0;
    // The count; a safe result has no unfilled state.
    virtual int InterpretationGetSize() const = 0;
    virtual ref_ptr<IRisSafeInterpretation> InterpretationGetAt(int index) const = 0;

protected:
    ~IRisSafeResult() override;
};

class LV_ORDERLINK_API IRisWorkListItem : public IRisBase {
public:
    virtual bool SetWorkList(ref_ptr<IRisWorkList> list) = 0;
    virtual ref_ptr<IRisWorkList> GetWorkList() const = 0;
    virtual void PatientRemoveAt(int index) = 0;
    virtual int AddPatient(ref_ptr<IRisPatient> patient) = 0;
    virtual int PatientGetSize() const = 0;
    virtual ref_ptr<IRisPatient> PatientGetAt(int index) const = 0;
    virtual void StudyRemoveAt(int index) = 0;
    virtual int AddStudy(ref_ptr<IRisStudy> study) = 0;
    virtual int StudyGetSize() const = 0;
    virtual ref_ptr<IRisStudy> StudyGetAt(int index) const = 0;

protected:
    ~IRisWorkListItem() override;
};

class LV_ORDERLINK_API IRisPatientListItem : public IRisBase {
public:
    virtual bool SetPatientList(ref_ptr<IRisPatientList> list) = 0;
    virtual ref_ptr<IRisPatientList> GetPatientList() const = 0;
    virtual bool SetPatient(ref_ptr<IRisPatient> patient) = 0;
    virtual ref_ptr<IRisPatient> GetPatient() const = 0;

protected:
    ~IRisPatientListItem() override;
};

class LV_ORDERLINK_API IRisStudyListItem : public IRisBase {
public:
    virtual bool SetStudyList(ref_ptr<IRisStudyList> list) = 0;
    virtual ref_ptr<IRisStudyList> GetStudyList() const = 0;
    virtual bool SetPatient(ref_ptr<IRisPatient> patient) = 0;
    virtual ref_ptr<IRisPatient> GetPatient() const = 0;
    // The study is held without a count: its patient owns it.
    virtual bool SetStudy(ref_ptr<IRisStudy> study) = 0;
    virtual ref_ptr<IRisStudy> GetStudy() const = 0;

protected:
    ~IRisStudyListItem() override;
};
