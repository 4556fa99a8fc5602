// Leak-checker settings of this test program, for the embedded database engine (third-party).
//
// The engine's plugins are loaded with dlopen and keep thread-local data in blocks whose size the
// leak checker of this compiler guesses from the allocator's headers; on some memory layouts the
// guess is garbage and the checker crashes while scanning them. Thread-local data is therefore
// not scanned, and the few third-party allocations reachable only from it are suppressed below.

extern "C" const char *__lsan_default_options();
extern "C" const char *__lsan_default_options() { return "use_tls=0"; }

// Allocations the engine keeps until the process ends, and the ones held only in thread-local
// data of the C library, the dynamic loader and GLib (used by Qt's event dispatcher). This also
// holds when LSAN_OPTIONS does not reach the test.
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfbclient\n"
           "leak:libEngine12\n"
           "leak:libqsqlibase\n"
           "leak:libglib-2.0\n"
           "leak:_dl_map_object_deps\n"
           "leak:_dl_allocate_tls\n";
}
