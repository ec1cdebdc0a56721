// TextFile: whole-file reads and locked, atomic whole-file replacement of the small text files
// that hold the settings (the registry roots, "system.ini").
//
// Reads never block and take nothing but a regular file: a FIFO, a device or a folder at the
// path is refused with a reason instead of hanging the program that reads it. A change locks
// a separate lock file (never renamed, never followed through a symbolic link), re-reads the
// file, writes "<target>.tmp" as a new file (O_EXCL|O_NOFOLLOW: never through a link, never
// over another file), fsyncs it and renames it over the target. The target is the file
// itself or, when the path is a symbolic link (a settings file kept in a repository of
// dotfiles), the file at the end of its chain of links, replaced in its own folder; the link
// stays a link.
//
// Every failure comes with `why`: the file concerned and the reason in plain words.
//
//   int lock = TextFileLock(file + ".lock", why);
//   std::string target, text;
//   if (lock >= 0 && TextFileTarget(file, target, why) &&
//       TextFileRead(target, text, why) != TextRead::Refused)
//       TextFileReplace(target, text + "more\n", why);
//   TextFileUnlock(lock);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TextRead {
    Done,    // `text` holds the whole file
    Missing, // nothing at the path; `text` is empty
    Refused, // not read: `why` says why
};

TextRead TextFileRead(const std::string& path, std::string& text, std::string& why);

// Opens (creating it) and exclusively locks the lock file; its descriptor, or -1. With `waitMs`
// at 0 or more, the lock is tried until that many milliseconds have passed and given up when
// another program still holds it: for a caller that must not stop (the show's own thread).
constexpr int32_t TextFileWaitForever = -1;
int TextFileLock(const std::string& lockPath, std::string& why,
                 int32_t waitMs = TextFileWaitForever);
void TextFileUnlock(int lockFd);

// The file that a write of `path` replaces: `path` itself, or, when it is a symbolic link, the
// end of its chain of links (which need not exist yet).
bool TextFileTarget(const std::string& path, std::string& target, std::string& why);

// Replaces `target` with `text` through "<target>.tmp". The caller holds the lock that all
// writers of this file take, so a leftover temporary file is a dead writer's and is removed.
// An existing target keeps its permission bits; one that may not be written is refused.
bool TextFileReplace(const std::string& target, const std::string& text, std::string& why);

// Ends the replacements under way in this process and refuses any later one: each one's
// temporary file is removed and its target stays as it was. For a program about to end with
// _exit() while a thread of its own may be in the middle of a replacement (the stop watchdog):
// a write cut short leaves nothing behind. Waits for no replacement, only for a creation of a
// temporary file already under way, and for that at most 50 ms.
void TextFileAbandonWrites();

// Makes a rename of `path` in its folder durable: fsync of the folder; errors are ignored.
void TextFileSyncFolder(const std::string& path);

// Writes the `size` bytes at `data` to `fd`, going on after a short write: a full disk shows
// on the next write, with its errno. False with errno set.
bool TextFileWriteAll(int fd, const void* data, size_t size);

// `path` in double quotes, as every reason names its file.
std::string TextFileQuote(const std::string& path);
