// Writes a shell script (the text after its #! line) that its owner may run.
#ifndef ROADS_SCRIPT_FILE_H
#define ROADS_SCRIPT_FILE_H

#include <filesystem>
#include <fstream>
#include <string>

namespace roads {

inline void WriteScript(const std::string &path, const std::string &text) {
    std::ofstream(path) << "#!/bin/sh\n" << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace roads

#endif
