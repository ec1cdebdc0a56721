// Desktop-file Exec lines to registry command lines; see DesktopEntry.h.
#include "platform/DesktopEntry.h"

#include "platform/Process.h"
#include "platform/Text.h"

namespace {

// The escapes of a desktop file's string values.
std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char c = value[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += c;
            break; // left for the Exec quoting rules
        }
    }
    return out;
}

// Translates the field codes of one argument; false when the argument is to be dropped.
bool TranslateFieldCodes(const std::string& arg, std::string& out, bool& hasFile) {
    out.clear();
    bool codeOnly = arg.size() == 2 && arg[0] == '%';
    for (size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '%' || i + 1 == arg.size()) {
            out += arg[i];
            continue;
        }
        char code = arg[++i];
        if (code == '%') {
            out += '%';
        } else if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
            out += "%1";
            hasFile = true;
        }
        // %i %c %k and the deprecated %d %D %n %N %v %m expand to nothing here.
    }
    return !(codeOnly && out.empty());
}

// An argument that holds "%1" is always quoted, so that an address with blanks put in
// its place stays one argument.
std::string QuoteForCommand(const std::string& arg) {
    return ProcQuoteArg(arg, arg.find("%1") != std::string::npos);
}

} // namespace

bool DesktopReadExec(const std::string& fileText, std::string& exec) {
    bool inEntry = false;
    size_t pos = 0;
    while (pos < fileText.size()) {
        size_t end = fileText.find('\n', pos);
        if (end == std::string::npos) end = fileText.size();
        std::string line = TrimBlanks(fileText.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos || TrimBlanks(line.substr(0, eq)) != "Exec")
            continue;
        exec = UnescapeValue(TrimBlanks(line.substr(eq + 1)));
        return !exec.empty();
    }
    return false;
}

bool DesktopSplitExec(const std::string& exec, std::vector<std::string>& args) {
    args.clear();
    size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t') {
            ++i;
            continue;
        }
        std::string arg;
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
            if (exec[i] != '"') {
                arg += exec[i++];
                continue;
            }
            for (++i;; ++i) {
                if (i >= exec.size()) return false;
                if (exec[i] == '"') break;
                if (exec[i] == '\\') {
                    if (i + 1 >= exec.size()) return false;
                    char next = exec[i + 1];
                    if (next != '"' && next != '`' && next != '$' && next != '\\') return false;
                    ++i;
                }
                arg += exec[i];
            }
            ++i;
        }
        args.push_back(arg);
    }
    return !args.empty();
}

bool DesktopExecToCommand(const std::string& exec, std::string& command) {
    std::vector<std::string> args;
    if (!DesktopSplitExec(exec, args)) return false;
    const std::string& program = args[0];
    // The first word of a command line keeps its backslashes and cannot hold a quote.
    if (program.empty() || program.find('"') != std::string::npos ||
        program.find('%') != std::string::npos)
        return false;
    command = program.find_first_of(" \t") == std::string::npos ? program : '"' + program + '"';
    bool hasFile = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string translated;
        if (TranslateFieldCodes(args[i], translated, hasFile))
            command += ' ' + QuoteForCommand(translated);
    }
    if (!hasFile) command += " \"%1\"";
    return true;
}
