// The enumerated options of the reporting settings and profiles. Each is an
// integer in memory and a fixed English text in the registry and the log;
// the tables in reportoptions.cpp are the only place those texts are
// written. A conversion from text ignores case; a text of no value answers
// -1 and is logged (10627) unless it is empty.
#pragma once

#include "platform/cstring.h"

enum EInSelector : int { eSelectorDisabled = 0, eSelectorEnabled = 1 };
enum EInViewing : int { eViewingDisabled = 0, eViewingEnabled = 1 };
enum ERemoteType : int { eRemoteHisRis = 0, eRemoteBrowser = 1 };
enum ESplitAreaContents : int {
    eSplitInfoTop = 0,
    eSplitInfoLeft = 1,
    eSplitInfoBottom = 2,
    eSplitInfoRight = 3,
    eSplitNoInfo = 4,
};
enum ECtrlTypeDetached : int { eDetachedPlainText = 0, eDetachedHtml = 1, eDetachedWord = 2 };
enum ECtrlTypeStructured : int { eStructuredPlainText = 0, eStructuredHtml = 1, eStructuredWord = 2, eStructuredXml = 3 };
enum EScript : int { eScriptVB = 0, eScriptJ = 1 };
enum EAmendmentType : int { eAmendNone = 0, eAmendMultiline = 1, eAmendPlainText = 2 };

// The texts of EInSelector and EInViewing are the same: one conversion to
// text serves both. A value outside its table gives an empty text.
CString EInSelector__ToString(int value);
CString ERemoteType__ToString(int value);
CString ESplitAreaContents__ToString(int value);
CString ECtrlTypeDetached__ToString(int value);
CString ECtrlTypeStructured__ToString(int value);
CString EScript__ToString(int value);
CString EAmendmentType__ToString(int value);

int EInSelector__FromString(const CString& text);
int EInViewing__FromString(const CString& text);
int ERemoteType__FromString(const CString& text);
int ESplitAreaContents__FromString(const CString& text);
int ECtrlTypeDetached__FromString(const CString& text);
int ECtrlTypeStructured__FromString(const CString& text);
int EScript__FromString(const CString& text);
int EAmendmentType__FromString(const CString& text);
