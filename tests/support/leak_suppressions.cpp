// Sanitizer builds: Mesa's software GL driver and the LLVM it compiles shaders with keep memory of
// their own until the process ends, and D-Bus (which SDL starts) keeps a buffer; none of it is
// ours, so the leak checker is told to pass over those libraries.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libLLVM\nleak:libgallium\nleak:libdbus-1.so\n";
}
