// OptionTable: a program's command-line options as one table, the way every xscreensaver hack
// declares its own: each row is a spelling, the value it takes, a help line, and what it sets.
// Parsing and the usage text both come from the table, so an option is one row plus the field
// it sets.
//
// A row spelled "--name" also answers to "-name" (xscreensaver writes one dash); other
// spellings ("log", "/s") are matched exactly. A row with a value takes the next argument,
// whatever it holds. An unknown argument, a missing value or a value its row refuses is an
// error naming the argument.
//
//   struct Opts { bool Fps = false; int32_t Delay = 0; };
//   const std::vector<Qoption<Opts>> table = {
//       {"--fps", nullptr, "draw the frame rate", SetFlag(&Opts::Fps)},
//       {"--delay", "MS", "milliseconds between frames", SetNumber(&Opts::Delay, 1, 40)},
//   };
//   Opts opts; std::string error;
//   if (!OptionsParse(table, args, opts, error)) { say error and OptionsUsage(...); exit 2 }
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Applies a value (empty for a switch) to the options; false with `why` set when refused.
template <typename Options>
using OptionSetter = std::function<bool(Options&, const std::string& value, std::string& why)>;

template <typename Options> struct Qoption {
    const char* Name;  // as the user spells it: "--delay", "log", "/s"
    const char* Value; // the value's name in the usage ("MS"), nullptr for a switch
    const char* Help;  // lines of help; "\n" starts a new, indented line
    OptionSetter<Options> Set;
    const char* Also = nullptr; // a second spelling ("-h"), shown beside the first
};

// Decimal text within low..high.
bool OptionNumber(const std::string& text, int32_t low, int32_t high, int32_t& value,
                  std::string& why);
// One usage line: the spellings and value padded to a column, then the help.
std::string OptionLine(const char* name, const char* also, const char* value, const char* help);
// True when `arg` is the spelling `name`, or its one-dash form when `name` starts with "--".
bool OptionSpelled(const std::string& arg, const char* name);

template <typename Options> OptionSetter<Options> SetFlag(bool Options::*field) {
    return [field](Options& options, const std::string&, std::string&) {
        options.*field = true;
        return true;
    };
}

template <typename Options>
OptionSetter<Options> SetNumber(int32_t Options::*field, int32_t low, int32_t high) {
    return [field, low, high](Options& options, const std::string& value, std::string& why) {
        return OptionNumber(value, low, high, options.*field, why);
    };
}

// The row `arg` spells; nullptr when none does.
template <typename Options>
const Qoption<Options>* OptionFind(const std::vector<Qoption<Options>>& table,
                                   const std::string& arg) {
    for (const Qoption<Options>& row : table)
        if (OptionSpelled(arg, row.Name) || (row.Also != nullptr && arg == row.Also)) return &row;
    return nullptr;
}

template <typename Options>
bool OptionsParse(const std::vector<Qoption<Options>>& table, const std::vector<std::string>& args,
                  Options& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const Qoption<Options>* row = OptionFind(table, args[i]);
        if (row == nullptr) {
            error = "unknown option \"" + args[i] + "\"";
            return false;
        }
        std::string value;
        if (row->Value != nullptr) {
            if (i + 1 >= args.size()) {
                error = args[i] + " needs a value (" + row->Value + ")";
                return false;
            }
            value = args[++i];
        }
        std::string why;
        if (!row->Set(options, value, why)) {
            error = args[i - (row->Value != nullptr ? 1 : 0)] + " " + value + ": " + why;
            return false;
        }
    }
    return true;
}

template <typename Options> std::string OptionsUsage(const std::vector<Qoption<Options>>& table) {
    std::string text;
    for (const Qoption<Options>& row : table)
        text += OptionLine(row.Name, row.Also, row.Value, row.Help);
    return text;
}
