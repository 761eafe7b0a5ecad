// The idle-time steps of the thumbnail index selector: ask the provider for
// a study's series and a series' images, fill a study into the control,
// and deliver a slice of requested thumbnails. Each calls one operation of
// the selector, which drops them before it goes.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/guid.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"

class CCmdQueryForSeries : public CGCmd {
public:
    CCmdQueryForSeries(CUIThumbSheetSelector* selector, const CRisItem& study)
        : CGCmd(nullptr), m_selector(selector), m_study(study) {}

protected:
    ~CCmdQueryForSeries() override = default;
    bool DoExecute() override {
        m_selector->QueryForSeries(&m_study);
        return true;
    }

private:
    CUIThumbSheetSelector* m_selector;
    CRisItem m_study;
};

class CCmdQueryForImages : public CGCmd {
public:
    CCmdQueryForImages(CUIThumbSheetSelector* selector, const CRisItem& series)
        : CGCmd(nullptr), m_selector(selector), m_series(series) {}

protected:
    ~CCmdQueryForImages() override = default;
    bool DoExecute() override {
        m_selector->QueryForImages(&m_series);
        return true;
    }

private:
    CUIThumbSheetSelector* m_selector;
    CRisItem m_series;
};

class CCmdPopulate : public CGCmd {
public:
    CCmdPopulate(CUIThumbSheetSelector* selector, const CGUID& studyUID)
        : CGCmd(nullptr), m_selector(selector), m_studyUID(studyUID) {}

protected:
    ~CCmdPopulate() override = default;
    bool DoExecute() override {
        m_selector->Populate(m_studyUID);
        return true;
    }

private:
    CUIThumbSheetSelector* m_selector;
    CGUID m_studyUID;
};

class CCmdPictorialQueryForIconImageSequences : public CGCmd {
public:
    CCmdPictorialQueryForIconImageSequences(CUIThumbSheetSelector* selector, CUIThumbSheetSelector::ERequest request)
        : CGCmd(nullptr), m_selector(selector), m_request(request) {}

protected:
    ~CCmdPictorialQueryForIconImageSequences() override = default;
    bool DoExecute() override {
        m_selector->QueryForIconImageSequences(m_request);
        return true;
    }

private:
    CUIThumbSheetSelector* m_selector;
    CUIThumbSheetSelector::ERequest m_request;
};
