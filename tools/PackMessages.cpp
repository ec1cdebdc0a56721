/*
 * Keeps each message on one line by turning control characters into visible escapes; names are
 * quoted as well.
 */
#include "tools/PackMessages.h"

namespace {

void AppendEscaped(std::string& out, char c) {
    static const char Hex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    // Byte 0x1b becomes \x1b: the high half gives 1, the low half 11, "b". Bytes from 0x80 up pass
    // unchanged, so UTF-8 names stay readable.
    if (byte < 0x20 || byte == 0x7f) {
        out += "\\x";
        out += Hex[byte >> 4];
        out += Hex[byte & 15];
    } else {
        out += c;
    }
}

} // namespace

std::string PackQuote(const std::string& name) {
    std::string out = "'";
    for (char c : name) {
        if (c == '\'' || c == '\\') out += '\\';
        AppendEscaped(out, c);
    }
    return out + "'";
}

// Leaves backslashes alone, so a name already through PackQuote is not escaped twice.
std::string PackPrintable(const std::string& message) {
    std::string out;
    for (char c : message)
        AppendEscaped(out, c);
    return out;
}

void PackSay(std::FILE* stream, const std::string& message) {
    std::fprintf(stream, "vorlapack: %s\n", PackPrintable(message).c_str());
}
