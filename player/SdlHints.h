// SdlHints: the environment the player sets for SDL, once per process, before its first thread.
//
// SDL reads its choices from environment variables when its video starts, and glibc's setenv is
// not safe beside another thread's getenv (the stop watchdog's last words read the settings
// folder from the environment), so the player sets them all before any thread of its own:
// - the video driver: X11 unless the user chose a desktop driver of their own ("x11",
//   "wayland") or none at all for tests ("dummy"): without a choice sdl12-compat would pick
//   SDL 2's Wayland driver by itself on a Wayland desktop, where --x11 asks for X11; text and
//   console drivers (caca, aalib, fbcon) would draw the show into the terminal it was started
//   from;
// - the presentation asked of sdl12-compat (SDL 1.2 on top of SDL 2). It shows every frame
//   through an SDL 2 renderer, OpenGL by default. Without a GPU that is Mesa's software OpenGL:
//   many times the CPU of the classic library per frame, and the place where a show under a
//   screen-saver daemon has been seen to block for good. SDL 2's software renderer on an XShm
//   image does the same work as the classic library. The classic library reads none of these
//   variables, and a value the user has set is kept.
//
//   SD_SetEnvironment();                   // at the player's start, before any thread
//   SD_SetEnvironment(); SDL_InitSubSystem(SDL_INIT_VIDEO); // later calls change nothing
#pragma once

void SD_SetEnvironment();
