#pragma once
// Helpers of the page and feed tests.

#include "tests/common/QtPrinters.h"

#include <QString>

#include <ostream>

// Readable QString values in failure messages, line ends shown as \r and \n.