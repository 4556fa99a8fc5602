#pragma once
// Helpers of the receive window tests: acting on the next modal dialog and waiting with the event loop alive.

#include "tests/common/Child.h"
#include "tests/common/WhenModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ReceiveWidgetsTest {

using TestWidgets::WhenModal;

using TestWidgets::WaitUntil;

} // namespace ReceiveWidgetsTest
