// Registry: the store behind the settings key and the file associations.
//
// Each root (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT) is one REGEDIT4 text
// file named after it ("HKEY_LOCAL_MACHINE.reg") in the settings folder: $VORLA_SETTINGS_DIR,
// else $XDG_CONFIG_HOME/vorlatic-effect, else ~/.config/vorlatic-effect.
//
// Readers take the file as it is: writers replace it whole with rename(), so a reader sees
// either the old or the new file. Every change locks "<root>.reg.lock" (never renamed, so all
// writers lock the same inode), re-reads the file under the lock, writes "<root>.reg.tmp",
// fsyncs it and renames it over the file (see TextFile; a root file that is a symbolic link is
// replaced at the link's end). A file that does not parse reads as having no keys and, before
// the next write replaces it, is moved aside to "<root>.reg.damaged-<time>-<pid>". Only regular
// files are read or locked; a FIFO or a device in their place is refused, never waited on.
// Any thread may use the store, several at once (the stop watchdog's last words may write while
// the show reads).
//
// Reads work wherever the file can be read: a key that exists opens for reading also when the
// folder or the file is read-only (a locked-down or read-only mounted set-up). A change that
// cannot be made fails and says why, naming the file, in the caller's `why`: the store keeps no
// error of its own. Key paths are below the root, components joined by "\"
// ("Software\Vorlatic Effect\1.0"); the empty path is the root itself.
//
//   std::string why;
//   if (!RegStoreOpenKey(HKEY_LOCAL_MACHINE, "Software\\X", true, why) ||
//       !RegStoreWriteValue(HKEY_LOCAL_MACHINE, "Software\\X", {"Name", REG_SZ, "v\0"s}, why))
//       report(why);
#pragma once

#include "platform/RegFile.h"

#include <cstdint>
#include <functional>
#include <string>

constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

// The root's name ("HKEY_CURRENT_USER"), empty for a root the store does not keep.
std::string RegRootName(uint32_t root);
// The settings folder, without a trailing "/".
std::string RegSettingsFolder();
// The root's file: settings folder + "/" + root name + ".reg".
std::string RegRootFile(uint32_t root);

// Opens an existing key, or creates it (and the settings folder) when `create` is set. False,
// with the reason in `why`, when the key is missing and not created, or the path is not a valid
// key path.
bool RegStoreOpenKey(uint32_t root, const std::string& path, bool create, std::string& why);
// Reads one value of an existing key. False when the key or the value is missing.
bool RegStoreReadValue(uint32_t root, const std::string& path, const std::string& name,
                       QregValue& value);
// Sets one value, creating the key when it has vanished meanwhile. False, with the reason in
// `why`, when the change could not be made durable.
bool RegStoreWriteValue(uint32_t root, const std::string& path, const QregValue& value,
                        std::string& why);
// Sets one value to what `change` makes of the value stored now (nullptr when there is none), in
// one step under the root's lock: no other program's change can come between the read and the
// write, so several programs can each add to one value (for example, the progress of several
// shows). `change` gets the value's name set in what it returns. Creates the key when missing.
// False, with the reason in `why`, when the change could not be made durable. With `lockWaitMs`
// at 0 or more, the change waits at most that long for the root's lock, and is not made when
// another writer holds it longer (TextFileLock): for a thread that must never stop, which
// merges its change at a later chance.
constexpr int32_t RegLockWaitForever = -1;
bool RegStoreUpdateValue(uint32_t root, const std::string& path, const std::string& name,
                         const std::function<QregValue(const QregValue* current)>& change,
                         std::string& why, int32_t lockWaitMs = RegLockWaitForever);

// Why the root's file cannot be read, naming the file (or the settings folder) and the fault
// in plain words; empty when it reads, or does not exist yet.
std::string RegRootProblem(uint32_t root);
