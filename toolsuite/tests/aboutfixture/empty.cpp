// A file of the about box's version list tests: only its version record counts.
int LvAboutFixture() { return 0; }
