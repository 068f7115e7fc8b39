// The home folder of this process's user in the password database, for a program started
// without HOME; empty when the user has none.
//
// Two ways to look it up, one per kind of program: password_home.cpp asks the system's name
// service (getpwuid_r), which a program linked against the shared C library does. A program
// linked statically (tovikka-cli, which starts faster so) cannot load the name service's modules
// safely, so it links password_home_files.cpp, which reads /etc/passwd itself; the linker then
// takes no password_home.cpp from the core library.
#pragma once

#include <string>

namespace tovikka {

std::string PasswordHome();

}  // namespace tovikka
