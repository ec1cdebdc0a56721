#include "framework/runtime/OptionTable.h"

#include <charconv>

namespace {
constexpr size_t HelpColumn = 18; // characters before the help text
} // namespace

bool OptionNumber(const std::string& text, int32_t low, int32_t high, int32_t& value,
                  std::string& why) {
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        why = "not a whole number";
        return false;
    }
    if (number < low || number > high) {
        why = "out of range " + std::to_string(low) + ".." + std::to_string(high);
        return false;
    }
    value = int32_t(number);
    return true;
}

std::string OptionLine(const char* name, const char* also, const char* value, const char* help) {
    const std::string taking = value != nullptr ? std::string(" ") + value : "";
    std::string spelled = std::string("  ") + name + taking;
    if (also != nullptr) spelled += std::string(", ") + also + taking;
    spelled += spelled.size() + 1 < HelpColumn ? std::string(HelpColumn - spelled.size(), ' ')
                                               : "\n" + std::string(HelpColumn, ' ');
    std::string text = spelled;
    for (const char* c = help; *c != '\0'; ++c) {
        text += *c;
        if (*c == '\n') text += std::string(HelpColumn, ' ');
    }
    return text + "\n";
}

bool OptionSpelled(const std::string& arg, const char* name) {
    const std::string spelling(name);
    if (arg == spelling) return true;
    return spelling.rfind("--", 0) == 0 && arg == spelling.substr(1);
}
