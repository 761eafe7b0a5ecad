// A library of another product version, for the version-check tests.
extern "C" int SysinfoVersionLibAnswer() { return 42; }
