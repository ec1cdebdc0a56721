// Semaphore: named single-instance markers that the kernel releases when their holder dies.
//
// A marker is a listening Unix socket bound to an abstract address (no file, nothing to
// clean up): "vorlatic-effect/<uid>/" followed by the name, or by a hash of it when the
// address would not fit. Binding is create-or-fail, so only one process can hold a name.
// Another process sees the marker by connecting to it, which never disturbs the holder.
// The socket is close-on-exec, so programs the holder starts do not keep it alive.
//
//   int fd = SemMarkerCreate("Vorlatic Effect 1.0"); // -1: held elsewhere
//   ...
//   SemMarkerClose(fd);
#pragma once

#include <string>

// The abstract socket address for `name`, without its leading NUL byte (at most 107 bytes).
std::string SemMarkerAddress(const std::string& name);
// A descriptor (never 0) holding the marker, or -1 when it is held or cannot be made.
int SemMarkerCreate(const std::string& name);
bool SemMarkerExists(const std::string& name);
void SemMarkerClose(int fd);
