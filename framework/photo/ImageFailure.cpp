#include "framework/photo/ImageFailure.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Lines, or parts of lines, that name no reason a user could act on: a read past the end of a
// cut file, a decoder's "it failed", ImageMagick's verdict on a BMP whose header is fine but
// whose pixels are missing.
constexpr const char* Uninformative[] = {
    "bad seek to",           "unable to read buffer",     "read error",
    "improper image header", "unable to read image data", "unable to parse image"};

bool At(const uint8_t* head, size_t size, size_t at, const char* bytes, size_t count) {
    return at + count <= size && std::memcmp(head + at, bytes, count) == 0;
}

// HEIF files open with an "ftyp" box: its size, "ftyp", the major brand, a minor version, then
// the compatible brands. AVIF is HEIF holding AV1 pictures.
std::string HeifKind(const uint8_t* head, size_t size) {
    if (!At(head, size, 4, "ftyp", 4)) return "";
    const size_t box =
        size_t(head[0]) << 24 | size_t(head[1]) << 16 | size_t(head[2]) << 8 | head[3];
    const size_t end = std::min(size, box);
    bool avif = false, heif = false;
    for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        const std::string brand(reinterpret_cast<const char*>(head + at), 4);
        avif = avif || brand == "avif" || brand == "avis";
        heif = heif || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
               brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1";
    }
    return avif ? "AVIF" : heif ? "HEIC" : "";
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// libheif's error code, as in "(2.100)".
bool IsErrorCode(const std::string& text) {
    return text.size() > 2 && text.front() == '(' && text.back() == ')' &&
           std::all_of(text.begin() + 1, text.end() - 1,
                       [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; });
}

// One error line without its "domain: " prefixes, ImageMagick's " `file' @ source/Function/line"
// tail and libheif's category and code.
std::string Clean(std::string line) {
    for (;;) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || line.find(' ') < colon) break;
        line.erase(0, colon + 2);
    }
    for (const char* category : {"libMagick error: ", "Invalid input: "})
        if (StartsWith(line, category)) line.erase(0, std::strlen(category));
    line = line.substr(0, line.find(" `"));
    line = line.substr(0, line.find(" @ "));
    const size_t open = line.rfind('(');
    if (open != std::string::npos && IsErrorCode(line.substr(open))) line.erase(open);
    while (!line.empty() && std::isspace(uint8_t(line.back())))
        line.pop_back();
    if (line.size() > 1 && std::isupper(uint8_t(line[0])) && std::islower(uint8_t(line[1])))
        line[0] = char(std::tolower(uint8_t(line[0])));
    return line;
}

// The first line of the library's text that says something.
std::string Telling(const std::string& text) {
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Clean(text.substr(start, end - start));
        start = end + 1;
        const bool says =
            !line.empty() &&
            std::none_of(std::begin(Uninformative), std::end(Uninformative),
                         [&](const char* n) { return line.find(n) != std::string::npos; });
        if (says) return line;
    }
    return "";
}

} // namespace

std::string ImageSignatureFormat(const uint8_t* head, size_t size) {
    if (At(head, size, 0, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (At(head, size, 0, "\xff\xd8\xff", 3)) return "JPEG";
    if (At(head, size, 0, "GIF8", 4)) return "GIF";
    // Classic and BigTIFF, both byte orders.
    for (const char* tiff : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (At(head, size, 0, tiff, 4)) return "TIFF";
    if (At(head, size, 0, "RIFF", 4) && At(head, size, 8, "WEBP", 4)) return "WebP";
    if (At(head, size, 0, "BM", 2)) return "BMP";
    return HeifKind(head, size);
}

std::string ImageDamaged(const std::string& format, const std::string& libraryText) {
    const std::string detail = Telling(libraryText);
    return "truncated or damaged " + format + " file" + (detail.empty() ? "" : ": " + detail);
}
