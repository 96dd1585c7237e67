#pragma once
// One fuzz target: a function of outside bytes that must never crash, leak or misbehave under
// the sanitizers. Built with libFuzzer (CARCOMBAT_LIBFUZZER) it is the fuzzer's entry point; in
// the test program it is registered by name, so its corpus and kept crashes replay as tests.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace fuzz {

using Target = int (*)(const uint8_t* data, size_t size);

inline std::map<std::string, Target>& Targets() {
  static std::map<std::string, Target> targets;
  return targets;
}

inline bool Register(const char* name, Target target) {
  Targets()[name] = target;
  return true;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

#ifdef CARCOMBAT_LIBFUZZER
#define CARCOMBAT_FUZZ_ENTRY(name)                                          \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return fuzz_##name(data, size);                                         \
  }
#else
#define CARCOMBAT_FUZZ_ENTRY(name)                              \
  [[maybe_unused]] static const bool fuzz_##name##_registered = \
      ::fuzz::Register(#name, &fuzz_##name);
#endif

// CARCOMBAT_FUZZ_TARGET(json_reader) { ...data, size... return 0; }
#define CARCOMBAT_FUZZ_TARGET(name)                         \
  static int fuzz_##name(const uint8_t* data, size_t size); \
  CARCOMBAT_FUZZ_ENTRY(name)                                \
  static int fuzz_##name(const uint8_t* data, size_t size)
