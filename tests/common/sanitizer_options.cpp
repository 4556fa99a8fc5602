// Sanitizer settings built into every test program, so they hold however the test is started.
// Only third-party code is suppressed.

#ifndef RONDEL_LSAN_OPTIONS
#define RONDEL_LSAN_OPTIONS ""
#endif

extern "C" const char *__lsan_default_options();
extern "C" const char *__lsan_default_options() { return RONDEL_LSAN_OPTIONS; }

extern "C" const char *__ubsan_default_options();
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Allocations that libraries keep until the process ends: the database engine and its Qt driver,
// fonts, ICU data, and blocks held only in thread-local data of the C library, the dynamic loader
// and GLib (Qt's event dispatcher).
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfbclient\n"
           "leak:libEngine12\n"
           "leak:libqsqlibase\n"
           "leak:libfontconfig\n"
           "leak:libglib-2.0\n"
           "leak:libdbus\n"
           "leak:_dl_map_object_deps\n"
           "leak:_dl_allocate_tls\n";
}
