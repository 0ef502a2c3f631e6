// A fixture module without start-up routines.

extern "C" int qvx_fixture_placeholder() { return 0; }
