// HackSelection: VorlaRun's part in xscreensaver's settings. "/d" makes the installed hack the
// one xscreensaver runs (~/.xscreensaver), records in the user's settings what it replaced,
// then says where the show takes its pictures from (xscreensaver's image folder among the
// choices) and which it takes now; "/u" takes that back: the entry it added goes, and the user's
// earlier mode and selection return. Both say on standard output what they did to which file; a
// failure is said through the session (SsFail).
//
//   SelectInstalledHack(session);     // "/d", before SsInstall
//   UnselectInstalledHack(session);   // "/u", before the package is removed
#pragma once

#include "saver/SaverSession.h"

// The name under which xscreensaver's settings list the hack.
extern const char* const HackTitle;
// Where the record of what "/d" replaced is kept: HKEY_CURRENT_USER, this key.
extern const char* const HackRecordKey;

void SelectInstalledHack(QsaverSession& session);
void UnselectInstalledHack(QsaverSession& session);
