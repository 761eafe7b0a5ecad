// The control ids of the hanging-protocol manager's dialogs (templates
// 19472, 19611 and 19612) and the message-box flags their questions use.
#pragma once

namespace NHPMgrIds {

// The manager dialog.
constexpr int kNew = 19566;
constexpr int kEdit = 19567;
constexpr int kCopy = 19568;
constexpr int kEnable = 19569;
constexpr int kDelete = 19570;
constexpr int kUp = 19571;
constexpr int kDown = 19572;
constexpr int kImport = 19573;
constexpr int kExport = 19574;
constexpr int kDefaultSet = 19575;
constexpr int kAutomatedSet = 19576;
constexpr int kUseFunctionality = 19577;
constexpr int kList = 19578;
constexpr int kSetLabel = 19579;
constexpr int kPreview = 19580;
constexpr int kHint = 19581;
constexpr int kOptionsFrame = 19582;
constexpr int kBestOneOnly = 19583;
constexpr int kSeparator = 19608;
constexpr int kHelp = 57670;

// The create dialog.
constexpr int kCreateText = 19584;
constexpr int kCreateWizard = 19585;
constexpr int kWizardList = 19586;
constexpr int kWizardDescription = 19587;
constexpr int kCreateText2 = 19588;
constexpr int kCreateText3 = 19589;
constexpr int kCreateEmpty = 19613;

// The import and export dialog.
constexpr int kFileName = 19599;
constexpr int kBrowse = 19600;
constexpr int kFileLabel = 19601;
constexpr int kFileHint = 19606;

// Message-box flags.
constexpr unsigned kMbOk = 0x00;
constexpr unsigned kMbYesNo = 0x04;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconExclamation = 0x30;

} // namespace NHPMgrIds
