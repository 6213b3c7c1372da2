// The ThreadSanitizer build's defaults, compiled into each of its test
// programs so that they hold under ctest, by hand or from tools/build.sh
// (TSAN_OPTIONS still overrides them).
//
// ignore_noninstrumented_modules: the Debian libraries (libstdc++, ICU,
// libcurl, OpenSSL, cpp-httplib) are not built with the sanitizer. Their
// inlined once-flags and atomics hand data over where it cannot see: ICU's
// normalizers, built once by the first caller, and cpp-httplib's own tables
// read by its worker threads showed as races. With this flag the memory
// their calls into the runtime touch (memcpy, memcmp, malloc) is not
// tracked; every access made by the project's own code still is, and their
// locks, threads and socket reads and writes still order it.
//
// The exit probe ends the process on purpose while vault tasks still run
// (the runtime never joins them), so it alone does not report those threads.
extern "C" const char* __tsan_default_options() {
#if defined(ORBANITE_EXIT_PROBE_PROGRAM)
  return "ignore_noninstrumented_modules=1 second_deadlock_stack=1 report_thread_leaks=0";
#else
  return "ignore_noninstrumented_modules=1 second_deadlock_stack=1";
#endif
}
