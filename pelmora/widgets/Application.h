#pragma once
// Pelmora's names, icons, version texts and Qt texts, set once before the first window.

#include "shared/widgets/ProgramSetup.h"

// Pelmora's identity.
const Ports::TProgramIdentity &PelmoraIdentity();

using PelmoraApp = Ports::TProgram<PelmoraIdentity>;
