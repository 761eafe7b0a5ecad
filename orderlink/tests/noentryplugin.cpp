// A shared object that is no RIS implementation plug-in: it has no factory.
extern "C" __attribute__((visibility("default"))) int NotARisFactory() { return 0; }
