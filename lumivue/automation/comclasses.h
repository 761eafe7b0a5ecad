// The creators of the automation classes that clients may create directly
// (Application, DataSelector, Viewing, Integration, Verdo), which the
// program's start hands to the server module before it registers the class
// objects.
#pragma once

class CLVAtlMfcModule;

void LVSetAutomationClassCreators(CLVAtlMfcModule& module);
