// The ids of the program's own resources in its language bundles
// (lumivue/lang).
#pragma once

inline constexpr unsigned int IDD_SPLASH = 106;
inline constexpr unsigned int IDC_SPLASH_TEXT = 1001;
inline constexpr unsigned int IDC_SPLASH_BITMAP = 1002;
// The product picture the splash shows.
inline constexpr unsigned int IDB_SPLASH = 108;
// The product picture of the about box (500 x 280), large enough to hold
// the box's hidden credits area.
inline constexpr unsigned int IDB_PRODUCT = 109;
// "Loading %1..." while the module %1 starts.
inline constexpr unsigned int IDS_SPLASH_LOADING_MODULE = 32100;
// The caption and texts of the registration's report (-RegServer, -UnregServer).
inline constexpr unsigned int IDS_COM_REGISTRATION = 32101;
inline constexpr unsigned int IDS_COM_REGISTERED = 32102;
inline constexpr unsigned int IDS_COM_REGISTRATION_FAILED = 32103;
inline constexpr unsigned int IDS_COM_UNREGISTERED = 32104;
inline constexpr unsigned int IDS_COM_UNREGISTRATION_FAILED = 32105;
// The caption and text shown when the eject button of the locked drive is pressed.
inline constexpr unsigned int IDS_CDROM_CAPTION = 30955;
inline constexpr unsigned int IDS_CDROM_LOCKED = 30956;
