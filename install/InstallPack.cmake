# Install step for the demo pack: data.dat goes into the data folder only where no pack is, or
# where the pack there is one an earlier install put there, known by the checksum that install
# recorded beside it (data.dat.sha256). Any other pack there is the user's own and is kept.
#
# Set before this script runs: vorla_pack (the build's demo pack), vorla_pack_dir (the data
# folder below the prefix), vorla_stage (a build folder for the record).
set(folder "${CMAKE_INSTALL_PREFIX}/${vorla_pack_dir}")
set(installed "$ENV{DESTDIR}${folder}/data.dat")
set(record "${installed}.sha256")
file(SHA256 "${vorla_pack}" demo_sum)

set(ours TRUE)
if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
  set(ours FALSE)
  if(NOT IS_DIRECTORY "${installed}")
    file(SHA256 "${installed}" present_sum)
    set(recorded "")
    if(EXISTS "${record}")
      file(READ "${record}" recorded)
      string(STRIP "${recorded}" recorded)
    endif()
    if(present_sum STREQUAL demo_sum OR present_sum STREQUAL recorded)
      set(ours TRUE)
    endif()
  endif()
endif()

if(ours)
  # The record is staged under a name of this destination's own: installs of one build into
  # several prefixes at once (the tests do) would otherwise copy each other's half-written one.
  string(SHA256 stage_key "${installed}")
  set(staged "${vorla_stage}/data.dat.${stage_key}.sha256")
  file(WRITE "${staged}" "${demo_sum}\n")
  file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${vorla_pack}")
  file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${staged}" RENAME data.dat.sha256)
  file(REMOVE "${staged}")
else()
  message(STATUS "Kept: ${installed} (a pack this install did not put there; "
                 "the demo pack is not installed over it)")
endif()
