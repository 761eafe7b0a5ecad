// CDStructuredReport: a structured report of a study. The workstation's own
// reports are Basic Text SR documents whose whole text sits in one text
// item under one findings container; this class makes them, reads and
// writes that text, verifies them, keeps their image and predecessor
// references, picks a study's main report and tells which reports the
// viewer can render.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "modelcore/nonimageiod.h"

#include <functional>

class CGKey;

class CDStructuredReport : public CDNonImageIOD {
public:
    // A content template: mapping resource and template identifier.
    class CContentTemplate {
    public:
        CContentTemplate() = default;
        CContentTemplate(CString mappingResource, CString identifier)
            : m_mappingResource(std::move(mappingResource)), m_identifier(std::move(identifier)) {}
        bool IsValid() const { return !m_mappingResource.IsEmpty() && !m_identifier.IsEmpty(); }
        friend bool operator==(const CContentTemplate&, const CContentTemplate&) = default;
        // "DCMR/2000".
        CString ToString() const { return m_mappingResource + L"/" + m_identifier; }

        CString m_mappingResource;
        CString m_identifier;
    };

    // Who verifies a report when the caller names nobody: the name of the
    // person the authority layer has logged on, empty when it knows none.
    using VerifyingObserverProvider = std::function<CString()>;

    // Takes the data set over.
    explicit CDStructuredReport(std::unique_ptr<NDcm::CSet> set);
    // Reads the Part 10 file at path when a value is first needed.
    explicit CDStructuredReport(const CString& path);

    // A new, empty, unverified Basic Text SR; null (logged, 10230) when
    // its UIDs cannot be made.
    static std::unique_ptr<CDStructuredReport> CreateInstance(int seriesNumber, int instanceNumber);

    bool AddToStudy(CDStudy* study) override;
    // A new SOP Instance UID; the old one becomes the only predecessor.
    CGUID CreateInstanceUID() override;

    // The text of the first text item of the first container; true with an
    // empty text for a report without one, false for a malformed one.
    bool GetSimpleReport(CString* text) const;
    // Writes the whole text into the text item, making the document's
    // structure where it is missing; the content date and time become now.
    bool SetSimpleReport(const CString& text);

    bool IsVerified() const;
    // Adds a verifying observer and marks the report verified and complete.
    // An empty name is asked of the verifying-observer provider; with
    // none, or an empty answer, the report stays unverified (logged, 10233).
    // An empty organization becomes the observer's name.
    void MarkVerified(const CString& observerName, const CString& organization);
    static void SetVerifyingObserverProvider(VerifyingObserverProvider provider);

    // The evidence sequence lists every image of the study; false outside a study.
    bool UpdateImageReferences();

    CContentTemplate GetContentTemplate() const;
    // The report's SOP Instance UID lies under the system's UID root.
    bool IsOstrelCreatedReport() const;
    // The newest own report of the study, else its newest report, else its
    // first; null without reports.
    static CDStructuredReport* FindMainOstrelReport(CDStudy* study);

    // An SR whose template and tags are not configured as non-renderable.
    bool IsRenderable() const;
    static bool IsRenderableTemplate(const CDDicomIOD* object);
    // Reads "SRsNonRenderableTemplates" and "SRsNonRenderablePrivateTags"
    // of the key (the library key's "DICOM" sub-key), writing the defaults
    // where missing.
    static void InitRenderableTemplates(CGKey& key);
    static void SetNonRenderableTemplates(const RGQ<CContentTemplate>& templates, const RG<NDcm::CTag>& tags);
};
