// The sample product that the end-to-end tests install: its name, the
// registry keys that its install writes, and the captions of the wizard's
// pages and of the notice of a program without an install run.
#pragma once
#include <string>

#include "e2e_support.h"

namespace sample {

const std::string kProduct = "Tovak Quillon for NetWare 5.0";
const std::string kArpKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kProduct;
const std::string kRecords = "SOFTWARE\\OBX\\Install";
const std::string kHelpKey = "SOFTWARE\\Microsoft\\Windows\\Help";

const char* const kLicence = "Software license agreement";
const char* const kDestination = "Choose Destination Location";
const char* const kStartMenu = "Select folder in start menu";
const char* const kGood = "Setup complete";
const char* const kBad = "Setup incomplete";
const char* const kNotYet = "The install run is not available yet in this program";

// The project's files: where each goes below the destination, and where
// the build took it from below the sample tree.
struct ProductFile {
    const char* Installed;
    const char* Source;
};
const ProductFile kFiles[] = {
    {"VQUILLON.NLM", "ADMIN\\quillon\\bin\\VQUILLON.NLM"},
    {"vquillon.exe", "ADMIN\\quillon\\bin\\vquillon.exe"},
    {"Vquillon.312", "ADMIN\\quillon\\bin\\Vquillon.312"},
    {"Readme.wri", "ADMIN\\quillon\\install\\data\\Readme.wri"},
    {"VQUILLON.HLP", "ADMIN\\quillon\\bin\\VQUILLON.HLP"},
    {"vquillon.GID", "ADMIN\\quillon\\bin\\vquillon.GID"},
    {"vquillon.cnt", "ADMIN\\quillon\\bin\\vquillon.cnt"},
    {"Uninstall\\uninstall.exe", "ADMIN\\quillon\\install\\data\\uninstall.exe"},
};

// The three shortcuts of the main link group and what they start.
const e2e::Shortcut kLinks[] = {
    {"uninstall.lnk", "Uninstall\\uninstall.exe", true},
    {"Quillon.LNK", "vquillon.exe", false},
    {"Readme.lnk", "Readme.wri", false},
};

}  // namespace sample
