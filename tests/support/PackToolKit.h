// PackToolKit: runs vorlapack commands in-process and reads the packs they write.
//
//   const ToolRun run = Vorlapack({"build", pack, image});
//   std::vector<Qimage> pictures = ReadPictures(pack); ...; FreeAll(pictures);
#pragma once

#include "framework/pack/PackFile.h"
#include "tests/support/TempDir.h"
#include "tools/PackTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline std::string Slurp(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Runs one vorlapack command line; its exit status and what it printed.
inline ToolRun Vorlapack(std::vector<std::string> args) {
    args.insert(args.begin(), "vorlapack");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = VorlapackMain(int(argv.size()), argv.data(), out, err);
    return {status, Slurp(out), Slurp(err)};
}

// Copies of the pictures of a pack up to its first damaged record. The vector is made at its
// final size, so that no record moves once its buffer is tracked.
inline std::vector<Qimage> ReadPictures(const std::string& path) {
    QpackFile file;
    EXPECT_TRUE(PipeOpen(file, path));
    const auto all = [](const QpipeRecord&) { return true; };
    std::vector<Qimage> pictures(size_t(PipeEachRecord(file, PipePass::Index, all).count));
    EXPECT_TRUE(PipeSeek(file, 0));
    PipeEachRecord(file, PipePass::Read, [&](const QpipeRecord& record) {
        Qimage& copy = pictures[size_t(record.index)];
        ImgCopy(*record.picture, copy);
        copy.palette = record.picture->palette;
        return size_t(record.index) + 1 < pictures.size();
    });
    PipeClose(file);
    return pictures;
}

inline void FreeAll(std::vector<Qimage>& pictures) {
    for (Qimage& p : pictures)
        ImgFree(p);
}

// Left-over temporary files of the pack named `pack` in `folder` ("pack.XXXXXX"; its lock file
// "pack.lock" is meant to stay).
inline std::vector<std::string> TemporariesOf(const std::string& folder, const std::string& pack) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(pack + ".", 0) == 0 && name != pack + ".lock")
            found.push_back(entry.path().string());
    }
    return found;
}

// The lines written, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}
