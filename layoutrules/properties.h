// CVSeriesProperties and CVViewportProperties: the display settings that a
// hanging protocol gives a series area or a viewport (window, zoom,
// annotation, orientation, plug-in; pin and cine for viewports). Only the
// settings given are applied, written and marked.
#pragma once

#include "layoutrules/properties_types.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

class CDC;
class CRect;
class CVTreeDefFormatOptions;

class CVSeriesProperties {
public:
    CVSeriesProperties();
    CVSeriesProperties(const CVSeriesProperties&) = default;
    CVSeriesProperties& operator=(const CVSeriesProperties&) = default;
    virtual ~CVSeriesProperties() = default;

    virtual void Reset();
    // Properties continue the line of their area; `indent` is not used.
    virtual CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const;
    // Window, zoom, annotation and orientation given; the plug-in not counted.
    virtual int GetPropCount() const;

    void SetPropWindow(const CDWindowLevel& window);
    bool GetPropWindow(CDWindowLevel* window) const;
    // A true-size zoom is kept with factor 1.
    void SetPropZoom(CVZoom zoom);
    bool GetPropZoom(CVZoom* zoom) const;
    void SetPropAnnotation(EVAnnotLevel level);
    bool GetPropAnnotation(EVAnnotLevel* level) const;
    // An empty text removes the orientation (and the plug-in below).
    void SetPropOrientation(CString orientation);
    bool GetPropOrientation(CString* orientation) const;
    void SetPlugIn(CString name);
    bool GetPlugIn(CString* name) const;

    // Its indicator squares in the miniature.
    void Draw(CDC* dc, const CRect& rect, bool seriesArea, int offset, unsigned long rescaleFactor) const;

private:
    void ResetSeries();

    bool m_hasPropWindow = false;
    CDWindowLevel m_propWindow;
    bool m_hasPropZoom = false;
    CVZoom m_propZoom;
    bool m_hasPropAnnotation = false;
    EVAnnotLevel m_propAnnotation = ANNOT_LEVEL_NONE;
    CString m_propOrientation;
    CString m_plugIn;
};

// Pin and cine exclude each other: setting one takes the other away.
class CVViewportProperties : public CVSeriesProperties {
public:
    CVViewportProperties() = default;
    explicit CVViewportProperties(const CVSeriesProperties& series) : CVSeriesProperties(series) {}

    // Takes away pin and cine only; the series part stays.
    void Reset() override;
    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const override;
    int GetPropCount() const override;

    void SetPropPin(ECutlineSetsType type);
    bool GetPropPin(ECutlineSetsType* type) const;
    void SetPropCine(EVCineType type, int speed, EVCineDir dir);
    bool GetPropCine(EVCineType* type, int* speed, EVCineDir* dir) const;

    void Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const;

private:
    bool m_hasPropPin = false;
    ECutlineSetsType m_propPin = CUTLINE_SETS_NONE;
    bool m_hasPropCine = false;
    EVCineType m_cineType = CINE_DEFAULT;
    int m_cineSpeed = 1;
    EVCineDir m_cineDir = CINE_DOWN;
};
