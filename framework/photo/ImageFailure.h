// ImageFailure: what is wrong with an image file that could not be decoded, in plain words.
//
// libvips and the decoders below it report failures as lines of their own jargon, often with
// the real reason on a later line ("source: bad seek to 146139" before libheif's "Unexpected end
// of file"), and a truncated file may not even be recognised as its format. The format is known
// here from the file's first bytes, and the library's text is reduced to the line that says
// something, without its domain prefixes, source locations and error codes.
//
//   const std::string format = ImageSignatureFormat(head, got); // "TIFF", or "" when unknown
//   reason = ImageDamaged(format, vips_error_buffer());
//   // "truncated or damaged HEIC file: unexpected end of file"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The first bytes of a file a decoder needs to tell every format apart.
constexpr size_t ImageSignatureBytes = 64;

// The format that the file's first bytes announce, among those vorlapack reads: "PNG", "JPEG",
// "GIF", "TIFF", "WebP", "HEIC", "AVIF" or "BMP"; empty when none. TGA has no signature.
std::string ImageSignatureFormat(const uint8_t* head, size_t size);

// "truncated or damaged <format> file", with the decoder's reason when it has a telling one.
// `libraryText` holds the decoder's error lines as libvips collected them.
std::string ImageDamaged(const std::string& format, const std::string& libraryText);
