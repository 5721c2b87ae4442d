// The first start of an installed program: a program that runs from the package's folder of
// programs lays out its user's drive C (voice data, settings, program links) before anything
// else, once per version of the package, so a user who installed the package never runs a
// setup by hand. A program run from a build tree does nothing here.
#pragma once

#include "platform/result.hpp"

namespace platform {

// Runs the package's drive setup when this program is the installed one and the user's
// drive C was not laid out by this version yet; waits for it. An error says why the setup
// could not run or what it answered.
Status LayOutDriveOfInstalledProgram();

}  // namespace platform
