// CAnnotSettings: the process-wide store of the style new annotations are
// made with (per kind a font, a line style and a label prefix, and the
// switches of the bookkeeping texts they show), kept under the
// "ImageAnnotations" key of the configuration.
#pragma once

#include "pixelvane/annot.h"

#include <memory>

class CGKey;

class CAnnotSettings {
public:
    CAnnotSettings(const CAnnotSettings&) = default;
    CAnnotSettings& operator=(const CAnnotSettings&) = default;
    virtual ~CAnnotSettings() = default;

    // The creation settings of a new annotation of the kind.
    virtual std::unique_ptr<CVAnnot::CSettings> CreateSettings(NVAnnot::EType type, NVAnnot::EROIType role) = 0;
    virtual void SetKey(const CGKey&) {}
    virtual bool GetKey(CGKey*) const { return false; }
    // Reads the store once; later calls keep what is held.
    virtual void RestoreFromRegistry() {}
    // Writes what changed since the store was read; nothing before it was read.
    virtual void SaveToRegistry() {}
    // The annotation's font and line style become its kind's, or every kind's.
    virtual void KeepSettingsForSameType(const CVAnnot*) {}
    virtual void KeepSettingsForAllTypes(const CVAnnot*) {}

    // The one store, made on first use.
    static CAnnotSettings* Get();
    // Reads the store from "ImageAnnotations" below the key, when it exists.
    static void InitFromKey(const CGKey& base);

protected:
    CAnnotSettings() = default;
};
