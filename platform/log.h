#pragma once
// Developer log with two levels. Tests capture it; the host prints it.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Plain, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

using LogSink = std::function<void(const LogEntry&)>;

class Debug {
 public:
  static void Log(std::string_view text);
  static void LogError(std::string_view text);
  // Logged at the error level as "<type-free what()>"; the game goes on.
  static void LogException(const std::exception& e);
  static void LogException(std::exception_ptr e);

  // The sink receives every entry; the default writes to stderr.
  static void SetSink(LogSink sink);
  static void ResetSink();
};

}  // namespace engine
