// A loadable object of its own for the loaded-ranges rows: code at an address no other object holds.
extern "C" int load_ranges_fixture_answer();

extern "C" int load_ranges_fixture_answer() {
    return 42;
}
