// PackTool: the commands of `vorlapack`, the picture-pack tool, and the demo-pack writer.
//
//   vorlapack build [OPTIONS] OUT.dat PATH...   one record per image; folders are walked
//   vorlapack add [OPTIONS] PACK PATH...        appends records to an existing pack
//   vorlapack list PACK                         one line per record
//   vorlapack check PACK                        exit status 1 at the first damaged record
//   vorlapack sheet [--force] PACK OUT.png      contact sheet with a fixed test palette, in pages
//   vorlapack cache [OPTIONS] PATH...           fills the show's picture cache for folders
//
// `build` stores each picture as the player keeps it, 8-bit grey at 640 x 480, made with the
// framework's own ImgResize and grey conversion; --keep stores each at its own size as 24 bits
// for the player to convert (tools/PackBuild.h has the rest). Every file written goes to a
// temporary file in the same folder that is renamed over the target only when complete, so a
// failed or interrupted run never leaves a half written pack in place of a good one.
//
// The commands take their output streams so that tests can run them in-process:
//   int status = VorlapackMain(argc, argv, stdout, stderr);
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Runs one vorlapack command line; returns the process exit status (0 success, 1 failure,
// 2 usage error).
int VorlapackMain(int argc, char** argv, std::FILE* out, std::FILE* err);

// Writes a pack at `path` through a temporary file and a rename; a symbolic link at `path` is
// written through to its target and stays a link. The file starts with a copy
// of `base` when one is given (appending to a pack). `produce(index, picture)` fills the
// cleared record for picture `index` (0, 1, ...) and returns false after the last one. On
// failure `message` names the file and the cause, and `path` is untouched.
using PackProducer = std::function<bool(int index, Qimage& picture)>;
bool PackWriteAtomic(const std::string& path, const PackProducer& produce, std::string& message,
                     const std::string& base = "");

// Loads an image file at its full size into a 24-bit picture (cleared record), upright; on
// failure `message` names the file and the reason.
bool PackLoadImage(const std::string& path, Qimage& picture, std::string& message);

// Writes the contact sheet of the pack at `pack` to `png`. A pack of more than
// PackSheetPagePictures() pictures gets several pages, numbered into the name: "sheet-1.png",
// "sheet-2.png" (zero-padded to the number of pages). Every page's file is checked as
// PackCheckOutput does, with `force`, before any is written; `pages` receives those written.
bool PackWriteSheet(const std::string& pack, const std::string& png, bool force,
                    std::vector<std::string>& pages, std::string& message);
int PackSheetPagePictures();

// True when `path` is a PNG of a contact sheet's geometry, which `sheet` may replace.
bool PackIsSheet(const std::string& path);

// Writes the demo pack (framework/demo/DemoPictures.h) to `path`.
bool PackWriteDemo(const std::string& path, std::string& message);
