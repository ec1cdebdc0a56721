// SdlHints: the presentation the player asks of sdl12-compat (SDL 1.2 on top of SDL 2), through
// the environment variables SDL 2 reads, set just before SDL's video starts.
//
// sdl12-compat shows every frame through an SDL 2 renderer, OpenGL by default. Without a GPU that
// is Mesa's software OpenGL: many times the CPU of the classic library per frame, and the place
// where a show under a screen-saver daemon has been seen to block for good. SDL 2's software
// renderer on an XShm image does the same work as the classic library. The classic library reads
// none of these variables, and a value the user has set is kept.
//   SD_SetPresentationHints(); SDL_InitSubSystem(SDL_INIT_VIDEO);
#pragma once

void SD_SetPresentationHints();
