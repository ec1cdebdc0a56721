// Sha256: the SHA-256 checksum of a file, as `sha256sum` prints it (64 lowercase hex digits),
// for telling a file an install put somewhere (it records the checksum beside it) from one
// that took its place.
//
//   std::string sum;
//   if (Sha256OfFile(path, sum) && sum == recorded) ... the file is the one recorded ...
#pragma once

#include <string>

// False when the file cannot be read to its end; `sum` is then empty.
bool Sha256OfFile(const std::string& path, std::string& sum);
