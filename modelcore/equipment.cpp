/*
 * Fills the equipment attributes of created objects in two steps. The constructors take defaults
 * from ReadIdentity, which reads the settings anew on each call; the caller may then adjust the
 * public fields, and WriteTo passes them to the object. Most texts go through WriteText, so an
 * empty field also clears what the object held under that tag.
 */
#include "modelcore/equipment.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "tagstream/appinfo.h"

namespace {

constexpr NDcm::CTag tagConversionType{0x0008, 0x0064};
constexpr NDcm::CTag tagManufacturer{0x0008, 0x0070};
constexpr NDcm::CTag tagInstitutionName{0x0008, 0x0080};
constexpr NDcm::CTag tagInstitutionAddress{0x0008, 0x0081};
constexpr NDcm::CTag tagStationName{0x0008, 0x1010};
constexpr NDcm::CTag tagInstitutionalDepartmentName{0x0008, 0x1040};
constexpr NDcm::CTag tagManufacturerModelName{0x0008, 0x1090};
constexpr NDcm::CTag tagDeviceSerialNumber{0x0018, 0x1000};
constexpr NDcm::CTag tagSecondaryCaptureDeviceID{0x0018, 0x1010};
constexpr NDcm::CTag tagSecondaryCaptureDeviceManufacturer{0x0018, 0x1016};
constexpr NDcm::CTag tagSecondaryCaptureDeviceModelName{0x0018, 0x1018};
constexpr NDcm::CTag tagSecondaryCaptureDeviceSoftwareVersions{0x0018, 0x1019};
constexpr NDcm::CTag tagSoftwareVersions{0x0018, 0x1020};
constexpr NDcm::CTag tagVideoImageFormatAcquired{0x0018, 0x1022};
constexpr NDcm::CTag tagDigitalImageFormatAcquired{0x0018, 0x1023};
constexpr NDcm::CTag tagSpatialResolution{0x0018, 0x1050};
constexpr NDcm::CTag tagDateOfLastCalibration{0x0018, 0x1200};
constexpr NDcm::CTag tagTimeOfLastCalibration{0x0018, 0x1201};

constexpr wchar_t kDefaultManufacturer[] = L"Lumivue";
constexpr int kStationNameLength = 16; // SH

// The installation's equipment identity, or the toolkit's own where none is configured.
struct CIdentity {
    CString manufacturer;
    CString modelName;
    CString softwareVersions;
    CString serialNumber;
    // True once at least one of the four settings was read; it decides whether the toolkit's own
    // values may fill in.
    bool configured = false;
};

// The identity is taken as a whole. If only "SoftwareVersions" is configured, model name and
// serial number stay empty instead of being mixed with the toolkit's, and only the manufacturer
// gets its default.
CIdentity ReadIdentity() {
    CIdentity identity;
    CGKey key;
    if (key.OpenVestral(L"DICOM", false, false)) {
        identity.configured = key.GetTagCString(&identity.manufacturer, L"Manufacturer");
        // The |= operator evaluates its right side even when the flag is already true; a
        // short-circuiting || would skip the remaining reads after the first hit.
        identity.configured |= key.GetTagCString(&identity.modelName, L"ManufacturerModelName");
        identity.configured |= key.GetTagCString(&identity.softwareVersions, L"SoftwareVersions");
        identity.configured |= key.GetTagCString(&identity.serialNumber, L"DeviceSerialNumber");
    }
    // Independent of the flag, so the manufacturer is filled in for a partly configured identity
    // too.
    if (identity.manufacturer.IsEmpty()) identity.manufacturer = kDefaultManufacturer;
    if (!identity.configured) {
        const NDcm::CAppInfo& self = NDcm::GetAppInfoSelf();
        identity.modelName = self.m_applicationContextName;
        identity.softwareVersions = self.m_implementationVersionName;
        identity.serialNumber = L"0.0";
    }
    return identity;
}

// Set texts are written, empty ones removed.
void WriteText(CDDicomIOD* object, NDcm::CTag tag, const CString& text) {
    // Removal also counts as a change in memory, so a later load of the object's file does not
    // bring the old text back.
    if (text.IsEmpty())
        object->RemoveValue(tag);
    else
        object->InsertValue(tag, text);
}

} // namespace

CDEquipment::CDEquipment() {
    const CIdentity identity = ReadIdentity();
    m_manufacturer = identity.manufacturer;
    m_modelName = identity.modelName;
    m_softwareVersions = identity.softwareVersions;
    m_deviceSerialNumber = identity.serialNumber;
    // Keeps WriteTo from writing a calibration date until the caller sets one.
    m_lastCalibration.SetStatus(COleDateTime::invalid);
    // The SH representation allows at most 16 characters; a host name of 20 keeps its first 16.
    m_stationName = NGUserInfo::GetComputerNameW().Left(kStationNameLength);
}

void CDEquipment::WriteTo(CDDicomIOD* object) const {
    // Bypasses WriteText, so this tag is inserted rather than removed even if a caller has emptied
    // the field.
    object->InsertValue(tagManufacturer, m_manufacturer);
    WriteText(object, tagInstitutionName, m_institutionName);
    WriteText(object, tagInstitutionAddress, m_institutionAddress);
    WriteText(object, tagStationName, m_stationName);
    WriteText(object, tagInstitutionalDepartmentName, m_institutionalDepartmentName);
    WriteText(object, tagManufacturerModelName, m_modelName);
    WriteText(object, tagDeviceSerialNumber, m_deviceSerialNumber);
    WriteText(object, tagSoftwareVersions, m_softwareVersions);
    // The initial -1.0 therefore means not set, and 0 is treated the same way.
    if (m_spatialResolution > 0)
        object->InsertValue(tagSpatialResolution, m_spatialResolution);
    else
        object->RemoveValue(tagSpatialResolution);
    // Date and time are written or removed as a pair, so neither is left behind from an earlier
    // calibration.
    if (m_lastCalibration.GetStatus() == COleDateTime::valid) {
        object->InsertValue(tagDateOfLastCalibration, m_lastCalibration);
        object->InsertValue(tagTimeOfLastCalibration, m_lastCalibration);
    } else {
        object->RemoveValue(tagDateOfLastCalibration);
        object->RemoveValue(tagTimeOfLastCalibration);
    }
}

CDEquipmentSC::CDEquipmentSC() {
    const CIdentity identity = ReadIdentity();
    m_deviceManufacturer = identity.manufacturer;
    // The toolkit's version name is not passed off as that of the capture device: without a
    // configured identity the field stays empty and WriteTo removes the tag.
    if (identity.configured) m_deviceSoftwareVersions = identity.softwareVersions;
}

void CDEquipmentSC::WriteTo(CDDicomIOD* object) const {
    // The constructor gives this field no default, so the caller sets it before writing; it is
    // inserted as it stands.
    object->InsertValue(tagConversionType, m_conversionType);
    WriteText(object, tagSecondaryCaptureDeviceID, m_deviceID);
    WriteText(object, tagSecondaryCaptureDeviceManufacturer, m_deviceManufacturer);
    WriteText(object, tagSecondaryCaptureDeviceModelName, m_deviceModelName);
    WriteText(object, tagSecondaryCaptureDeviceSoftwareVersions, m_deviceSoftwareVersions);
    WriteText(object, tagVideoImageFormatAcquired, m_videoImageFormatAcquired);
    WriteText(object, tagDigitalImageFormatAcquired, m_digitalImageFormatAcquired);
}
