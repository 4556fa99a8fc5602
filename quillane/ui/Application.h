#pragma once
// Quillane's names, icons and Qt texts, set once before the first window.

#include "shared/widgets/ProgramSetup.h"

// Quillane's identity; the title also names the file type.
const Ports::TProgramIdentity &QuillaneIdentity();

using QuillaneApp = Ports::TProgram<QuillaneIdentity>;
