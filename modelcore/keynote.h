// CDKeyNote: a key-image note of a study, a Key Object Selection document
// (template 2010): a title, an optional description, the observer who made
// it, and the images or single frames it marks as significant. A cache of
// the references answers viewers' questions quickly, and a virtual key
// series presents the referenced images like any other series.
#pragma once

#include "basecraft/rg.h"
#include "modelcore/codeditem.h"
#include "modelcore/imageframe.h"
#include "modelcore/nonimageiod.h"

class CDImage;
class CDSeries;
class CDSeriesKey;

class CDKeyNote : public CDNonImageIOD {
public:
    // Takes the data set over.
    explicit CDKeyNote(std::unique_ptr<NDcm::CSet> set);
    ~CDKeyNote() override;

    // A new note with its identity and an empty root content of the title
    // "Of Interest"; never null.
    static std::unique_ptr<CDKeyNote> CreateInstance(int seriesNumber, int instanceNumber);
    // A new note whose data set is read from the DICOM-XML document at
    // prototype, with a new identity; null (logged, 10202) when the
    // document cannot be read.
    static std::unique_ptr<CDKeyNote> CreateInstance(const CString& prototype, int seriesNumber, int instanceNumber);
    // The root content of a new note (template, title, continuity, empty
    // content) into a set.
    static void InitDocumentContent(NDcm::CSet* set);

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;
    // Sets the data status directly, whatever it was.
    void SetDataStatus(NDcm::EDataStatus status);

    // ---- title, description, observer ---------------------------------------
    // The root concept name; an empty item when the note has none.
    CDCodedItem GetLabel() const;
    // False (logged, 10204) for an invalid item or one without meaning.
    bool SetLabel(const CDCodedItem& label);
    // Leaves an empty concept name sequence.
    void ClearLabel();
    CString GetDescription() const;
    // An empty text removes the description item.
    void SetDescription(const CString& description);
    CString GetCreator() const;
    void SetCreator(const CString& name);
    // Series Description (0008,103E): title, description, now in the user's
    // locale and observer, joined by ", ", cut to 64 characters.
    void InsertSeriesDescription();

    // ---- image references ------------------------------------------------------
    // Frame is a zero-based index, -1 the whole image. Inserting and removing
    // need note and image in the same study; otherwise false and no change.
    bool InsertFrameRef(const CDImage* image, int frame);
    bool InsertImageRef(const CDImage* image) { return InsertFrameRef(image, -1); }
    // False also when the note has no evidence sequence (the content is
    // changed all the same).
    bool RemoveFrameRef(const CDImage* image, int frame);
    bool RemoveImageRef(const CDImage* image) { return RemoveFrameRef(image, -1); }
    // Removes every image item, the evidence and the key series' images.
    void RemoveAllRefs();
    bool IsFrameReferenced(const CDImage* image, int frame) const;
    // Only a whole-image reference counts.
    bool IsImageReferenced(const CDImage* image) const { return IsFrameReferenced(image, -1, true); }
    // False while the note belongs to no study.
    bool IsEmpty() const;
    int GetKeyFrameCount() const;
    // Appends one entry per referenced frame (whole images expanded).
    void GetReferencedFrames(RG<CDImageFrame>* frames) const;
    // The key series, owned by the note; null while it belongs to no study.
    CDSeries* GetVirtualSeries() const;

private:
    void OnDcmSetChanged(NDcm::CTag tag) override;
    // Generates series and instance UIDs and writes the identifying
    // attributes; logged (10200) and nothing written when one fails.
    static void InitInstanceInfo(NDcm::CSet* set, int seriesNumber, int instanceNumber);
    // The text of the value tag of the first top-level item that matches;
    // empty when none matches or it has no such value.
    CString FindContentItemValue(const wchar_t* valueType, const wchar_t* relationship, const wchar_t* codeValue,
                                 NDcm::CTag valueTag) const;
    void SetContentItemValue(const CString& text, const wchar_t* valueType, const wchar_t* relationship,
                             const wchar_t* codeValue, const wchar_t* codeMeaning, NDcm::CTag valueTag);
    void RemoveContentItem(const wchar_t* valueType, const wchar_t* relationship, const wchar_t* codeValue);
    // Texts that the Specific Character Set cannot write switch it to UTF-8.
    void FitCharacterSet();

    bool IsInStudyOf(const CDImage* image) const;
    bool IsFrameReferenced(const CDImage* image, int frame, bool wholeOnly) const;
    void AddFrameToEvidence(const CDImage* image);
    bool RemoveImageFromEvidence(const CDImage* image, bool lastReference);
    void AddFrameToContent(const CDImage* image, int frame);
    void RemoveFrameFromContent(const CDImage* image, int frame);
    bool RemovesLastReference(const CDImage* image, int frame) const;
    void RefreshImageRefCache() const;

    mutable CDCodedItem m_title;
    mutable CString m_description;
    mutable CString m_creator;
    mutable RG<CDImageFrame> m_refs;
    mutable int m_cachedImageCount = 0;
    mutable std::unique_ptr<CDSeriesKey> m_keySeries;
};
