// Where the running program lies on this machine, so that its installed files are found next to
// it under any install prefix (and in the build tree, which copies the installed layout).
#pragma once

#include <string>

namespace tovikka {

// The host path of the running executable, from /proc/self/exe; empty when it cannot be read.
std::string ProgramLocation();

// The folder `relative` (such as "../share/tovikka") taken from the folder that holds
// `executable`, resolved by its names alone: "." is dropped, ".." removes the folder before it
// (never above "/"). Empty when `executable` is not an absolute path.
std::string FolderBesideProgram(const std::string& executable, const std::string& relative);

}  // namespace tovikka
