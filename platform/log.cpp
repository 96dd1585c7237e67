/*
 * Turns messages and exceptions into log entries and hands each to one replaceable, process-wide
 * sink.
 */
#include "platform/log.h"

#include <cstdio>

namespace engine {

namespace {
void DefaultSink(const LogEntry& e) {
  std::fprintf(stderr, "%s%s\n", e.level == LogLevel::Error ? "[error] " : "", e.text.c_str());
}
LogSink& Sink() {
  // Built on first use, so logging works even from another file's static initializers.
  static LogSink sink = DefaultSink;
  return sink;
}
}  // namespace

void Debug::Log(std::string_view text) {
  Sink()({LogLevel::Plain, std::string(text)});
}
void Debug::LogError(std::string_view text) {
  Sink()({LogLevel::Error, std::string(text)});
}
void Debug::LogException(const std::exception& e) {
  Sink()({LogLevel::Error, std::string("Exception: ") + e.what()});
}
void Debug::LogException(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogException(ex);
  } catch (...) {
    Sink()({LogLevel::Error, "Exception: unknown"});
  }
}
void Debug::SetSink(LogSink sink) {
  // Calling an empty std::function throws, so an empty sink selects the default instead.
  Sink() = sink ? std::move(sink) : LogSink(DefaultSink);
}
void Debug::ResetSink() {
  Sink() = DefaultSink;
}

}  // namespace engine
