// The command line's arguments in UTF-8, so that page paths outside ASCII reach the sample
// whole on every system.
#ifndef WEBPAGE_SAVE_ARGUMENTS_H
#define WEBPAGE_SAVE_ARGUMENTS_H

#include <string>
#include <vector>

namespace webpage_save {

// The arguments after the program's name. On Windows they are read from the wide command line
// (argv holds them in the ANSI code page, which cannot carry every name); elsewhere argv's
// bytes are taken as they are.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_ARGUMENTS_H
