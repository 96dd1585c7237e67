/*
 * Turns the program's arguments into an Options value or one error message. A single table, Flags,
 * holds each flag's name, help and the function that checks and stores its value; both the usage
 * text and the parser read it, so they cannot disagree about which flags exist. ParseCommandLine
 * applies the arguments in order and only afterwards checks rules that span several flags, because
 * these may come in either order.
 */
#include "host/command_line.h"

#include <charconv>
#include <cstdlib>
#include <functional>

namespace host {

namespace {

// Checks a flag's value into the options; an empty answer means it was taken, else it says why.
using Apply = std::function<std::string(Options&, const std::string& value)>;

// A null value marks a switch: the parser takes no further argument for it and hands apply an
// empty string.
struct Flag {
  const char* name;
  const char* value;  // what the value is, for the usage; null for a switch
  const char* help;
  Apply apply;
};

// A name a player could type: letters, digits and underscores, not too long.
bool PlainName(const std::string& v) {
  if (v.empty() || v.size() > 64) return false;
  for (char c : v)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// Holds and presses are counted apart, so 32 of each are accepted and the next one is refused.
constexpr size_t kMostRepeats = 32;

// Built on first use and never changed, so the parser can keep a pointer to an entry.
const std::vector<Flag>& Flags() {
  static const std::vector<Flag> flags = {
      {"--help", nullptr, "prints this and exits",
       [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
       }},
      {"--headless", nullptr, "runs without a window",
       [](Options& o, const std::string&) {
         o.headless = true;
         return std::string();
       }},
      {"--autoplay", nullptr, "the headless player plays the game and reports what happened",
       [](Options& o, const std::string&) {
         o.autoplay = true;
         return std::string();
       }},
      {"--seed", "N", "makes a run repeatable (default 1)",
       [](Options& o, const std::string& v) {
         // The upper bound is the largest 32-bit value, so the cast below loses nothing.
         auto n = ParseWholeNumber(v, 0, 4294967295u);
         if (!n) return std::string("wants a whole decimal number from 0 to 4294967295");
         o.seed = static_cast<uint32_t>(*n);
         return std::string();
       }},
      {"--data-dir", "DIR", "where the player profile lives (default: XDG data home)",
       [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("wants a directory; an empty one names none");
         o.dataDir = v;
         return std::string();
       }},
      {"--seconds", "S",
       "most seconds to run: of game time headless, of the run in a window, paused or not "
       "(default 5 headless, 7200 with --autoplay; no limit in a window)",
       [](Options& o, const std::string& v) {
         auto s = ParseDecimal(v);
         if (!s || !(*s > 0) || *s > 36000)
           return std::string("wants a number of seconds above 0 and at most 36000");
         o.seconds = s;
         return std::string();
       }},
      {"--scene", "NAME", "go to this scene after the splash (the test scenes, say)",
       [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("wants a scene name; an empty one names none");
         o.scene = v;
         return std::string();
       }},
      {"--window-test-frames", "N", "closes the window by itself after N frames",
       [](Options& o, const std::string& v) {
         auto n = ParseWholeNumber(v, 1, 1000000);
         if (!n) return std::string("wants a whole decimal number from 1 to 1000000");
         o.windowTestFrames = static_cast<long>(*n);
         return std::string();
       }},
      {"--record", "FILE", "writes the run's input to FILE as it plays, to replay it",
       [](Options& o, const std::string& v) {
         // Each of --record and --replay checks the other's field, so whichever comes second on
         // the command line is refused.
         if (v.empty() || o.replay) return std::string("wants a file, and no --replay");
         o.record = v;
         return std::string();
       }},
      {"--replay", "FILE", "plays a recorded run again on its own profile and checks it",
       [](Options& o, const std::string& v) {
         if (v.empty() || o.record) return std::string("wants a file, and no --record");
         o.replay = v;
         return std::string();
       }},
      {"--debug-view", nullptr, "the schematic top-down view instead of the 3D world",
       [](Options& o, const std::string&) {
         o.debugView = true;
         return std::string();
       }},
      {"--screenshot", "FILE", "runs the window --seconds (default 2), writes a PNG of it, exits",
       [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("wants a file name");
         o.screenshot = v;
         return std::string();
       }},
      {"--hold", "NAME[@S-E]",
       "holds a key (W, Space, LeftShift...) or virtual button (Fire1...) in the window, the whole "
       "run or from S to E seconds of the run; repeatable",
       [](Options& o, const std::string& v) {
         // For "Fire1@0-2.5" the name is "Fire1" and the span "0-2.5", giving 0 and 2.5. Without
         // an '@', substr takes the whole text as the name and the hold keeps its default times.
         const auto at = v.find('@');
         TimedHold h;
         const std::string name = v.substr(0, at);
         if (at != std::string::npos) {
           const std::string span = v.substr(at + 1);
           const auto dash = span.find('-');
           std::optional<double> from, to;
           if (dash != std::string::npos) {
             from = ParseDecimal(span.substr(0, dash));
             to = ParseDecimal(span.substr(dash + 1));
           }
           // A missing dash leaves both times empty and is refused here, as is "W@2-2", since the
           // start must lie strictly before the end.
           if (!from || !to || !(*from < *to) || *to > 36000)
             return std::string("wants NAME or NAME@S-E with S before E (W@0-2.5)");
           h.from = *from;
           h.to = *to;
         }
         if (!PlainName(name))
           return std::string("wants a key or button name (letters and digits)");
         if (o.holds.size() >= kMostRepeats) return std::string("is given too many times");
         h.key = KeyByName(name);
         // Any plain name that is not a key is taken as a virtual button. Case matters: "W" is the
         // key, "w" a button.
         if (!h.key) h.button = name;
         o.holds.push_back(h);
         return std::string();
       }},
      {"--press", "NAME@S",
       "presses the interface button named NAME once the window run reaches S seconds, paused "
       "or not; repeatable",
       [](Options& o, const std::string& v) {
         const auto at = v.rfind('@');
         const std::string name = at == std::string::npos ? v : v.substr(0, at);
         std::optional<double> s;
         // Without an '@' the time stays empty and the check below refuses the argument; a time of
         // 0 is accepted.
         if (at != std::string::npos) s = ParseDecimal(v.substr(at + 1));
         if (!PlainName(name) || !s || *s > 36000)
           return std::string("wants a button name, '@' and game seconds (btnPasue@3.5)");
         if (o.presses.size() >= kMostRepeats) return std::string("is given too many times");
         o.presses.push_back({name, *s});
         return std::string();
       }},
      {"--after-kill", "S",
       "with --screenshot: the picture S game seconds after the first enemy car dies (waits at "
       "most --seconds, default 60)",
       [](Options& o, const std::string& v) {
         auto s = ParseDecimal(v);
         if (!s || *s > 60) return std::string("wants a number of seconds from 0 to 60");
         o.afterKill = s;
         return std::string();
       }},
  };
  return flags;
}

}  // namespace

// Letters and digits are found by offset, so "C" is A plus 2 and "Alpha7" is Alpha0 plus 7. The
// other names are found by their place in the table: "Tab" has index 3 and gives Space plus 3.
std::optional<engine::KeyCode> KeyByName(const std::string& name) {
  using engine::KeyCode;
  static const char* const kNames[] = {
      "Space",        "Return",    "Escape",     "Tab",       "Backspace",  "UpArrow",
      "DownArrow",    "LeftArrow", "RightArrow", "LeftShift", "RightShift", "LeftControl",
      "RightControl", "LeftAlt",   "RightAlt",   "Mouse0",    "Mouse1",     "Mouse2"};
  // Checks only that the table has as many names as there are codes from Space to Mouse2. Their
  // order must match the enum too, and that has to be kept by hand.
  static_assert(static_cast<int>(KeyCode::Mouse2) - static_cast<int>(KeyCode::Space) + 1 ==
                std::size(kNames));
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'A'));
  if (name.size() == 6 && name.rfind("Alpha", 0) == 0 && name[5] >= '0' && name[5] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[5] - '0'));
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i])
      return static_cast<KeyCode>(static_cast<int>(KeyCode::Space) + static_cast<int>(i));
  return std::nullopt;
}

// Takes decimal digits only, with both bounds included; signs and spaces give nullopt. Twenty
// digits can still exceed 64 bits, in which case from_chars reports an error and the answer is
// nullopt as well.
std::optional<uint64_t> ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
    return std::nullopt;
  return v;
}

// Accepts digits with at most one point, so "5", "5." and ".5" pass while "." and the empty text
// do not. Signs, exponents, "inf" and "nan" are refused, so callers get a finite number that is
// not negative and need only check the upper limit and, where it matters, zero.
std::optional<double> ParseDecimal(const std::string& text) {
  int digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1 || text.size() > 32) return std::nullopt;
  return std::strtod(text.c_str(), nullptr);
}

std::string Usage() {
  std::string out = "usage: carcombat";
  for (const Flag& f : Flags()) {
    out += " [";
    out += f.name;
    if (f.value) {
      out += " ";
      out += f.value;
    }
    out += "]";
  }
  out += "\n";
  for (const Flag& f : Flags()) {
    std::string left = "  ";
    left += f.name;
    if (f.value) {
      left += " ";
      left += f.value;
    }
    // Pads the left column to 26 characters; the test is there because resize would cut a longer
    // entry.
    if (left.size() < 26) left.resize(26, ' ');
    out += left + "  " + f.help + "\n";
  }
  return out;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Flag* flag = nullptr;
    for (const Flag& f : Flags())
      if (a == f.name) flag = &f;
    if (!flag) {
      r.error = "carcombat: unknown argument '" + a + "'";
      return r;
    }
    std::string value;
    if (flag->value) {
      // The next flag is not a value: "--seed --headless" lacks the seed.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        r.error = std::string("carcombat: ") + flag->name + " needs a value (" + flag->value + ")";
        return r;
      }
      // Moves past the value so that the loop does not read it as a flag. A value with a single
      // dash, such as "-5", gets this far and is left to apply to judge.
      value = args[++i];
    }
    // The flag's answer completes a sentence: "--seed abc" gives "carcombat: --seed wants a whole
    // decimal number from 0 to 4294967295, not 'abc'".
    if (std::string why = flag->apply(o, value); !why.empty()) {
      r.error = std::string("carcombat: ") + flag->name + " " + why;
      if (flag->value) r.error += ", not '" + value + "'";
      return r;
    }
  }
  if (!o.screenshot.empty()) {
    if (o.headless || o.autoplay) {
      r.error = "carcombat: --screenshot needs the window, not --headless or --autoplay";
      return r;
    }
    // Waiting for a kill may take a while; a plain picture is taken soon.
    if (!o.seconds) o.seconds = o.afterKill ? 60.0 : 2.0;
  }
  // Holds and presses act on a window run, so the whole command is refused instead of dropping
  // them silently.
  if ((!o.holds.empty() || !o.presses.empty()) && (o.headless || o.autoplay || o.replay)) {
    r.error =
        "carcombat: --hold and --press need the window, not --headless, --autoplay or --replay";
    return r;
  }
  if (o.afterKill && o.screenshot.empty()) {
    r.error = "carcombat: --after-kill needs --screenshot";
    return r;
  }
  // Reached only when every check has passed; an error return leaves the options unset by the
  // arguments.
  r.options = o;
  return r;
}

}  // namespace host
