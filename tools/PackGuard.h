// PackGuard: keeps vorlapack from destroying the user's files.
//
// Before a command writes, PackCheckOutput makes sure the output is none of its inputs (a photo
// named first by mistake, or `vorlapack build *.png`) and that an existing output is of the
// kind the command writes, unless forced. While a temporary file is being written,
// PackTempArm makes an interrupt (Ctrl-C, SIGTERM, SIGHUP) remove it before the program ends.
//
//   if (!PackCheckOutput(out, inputs, PackOutputKind::Pack, force, message)) fail(message);
//   int fd = PackTempCreate(out, temp, message); ...write, rename...; PackTempDisarm();
#pragma once

#include <string>
#include <vector>

enum class PackOutputKind { Pack, Sheet };

// False, with the reason, when `output` is the same file as one of `inputs`, is a folder, or
// exists and is not a file of `kind` (an empty file counts as any kind) and `force` is false.
bool PackCheckOutput(const std::string& output, const std::vector<std::string>& inputs,
                     PackOutputKind kind, bool force, std::string& message);

// True when `a` and `b` name the same existing file.
bool PackSameFile(const std::string& a, const std::string& b);

// Creates `target`.XXXXXX beside it (never an existing file or link) with the permissions a new
// file gets under the umask, and arms it; the descriptor, or -1 with the reason in `message`.
int PackTempCreate(const std::string& target, std::string& temp, std::string& message);

// Until PackTempDisarm, SIGINT, SIGTERM and SIGHUP remove `temp` and then end the program as
// the signal would have. One file at a time.
void PackTempArm(const std::string& temp);
void PackTempDisarm();
