// CDEquipment and CDEquipmentSC: the General Equipment and SC Equipment
// modules of the objects this workstation creates, filled with the
// workstation's defaults and written into an object.
#pragma once

#include "platform/cstring.h"
#include "platform/oledatetime.h"

class CDDicomIOD;

class CDEquipment {
public:
    // The configured identity ("DICOM" sub-key of the library key:
    // "Manufacturer", "ManufacturerModelName", "SoftwareVersions",
    // "DeviceSerialNumber"), else the toolkit's own; the host name as station.
    CDEquipment();

    // Manufacturer always; other texts when set, else removed; spatial
    // resolution when above 0; calibration when valid.
    void WriteTo(CDDicomIOD* object) const;

    CString m_manufacturer;
    CString m_modelName;
    CString m_softwareVersions;
    CString m_deviceSerialNumber;
    // Invalid until set.
    COleDateTime m_lastCalibration;
    CString m_stationName;
    CString m_institutionName;
    CString m_institutionalDepartmentName;
    CString m_institutionAddress;
    double m_spatialResolution = -1.0;
};

class CDEquipmentSC {
public:
    // Manufacturer and software versions of the equipment identity.
    CDEquipmentSC();

    // Conversion Type always; other texts when set, else removed.
    void WriteTo(CDDicomIOD* object) const;

    CString m_conversionType;
    CString m_deviceID;
    CString m_deviceManufacturer;
    CString m_deviceModelName;
    CString m_deviceSoftwareVersions;
    CString m_videoImageFormatAcquired;
    CString m_digitalImageFormatAcquired;
};
