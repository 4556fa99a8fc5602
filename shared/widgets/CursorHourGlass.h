#pragma once
// Scope-bound cursor: shows a cursor (the hour-glass) until the handle is released.

#include <QCursor>

#include <memory>

namespace StringUtility {

class ICursorHourGlass
{
public:
    virtual ~ICursorHourGlass() = default;
};

// Pushes the cursor on creation and pops it on release, so nested handles restore in reverse order
// and the outermost puts back the cursor shown before any of them. User-interface thread only.
class TCursorHourGlass final : public ICursorHourGlass
{
public:
    explicit TCursorHourGlass(const QCursor &Cursor);
    ~TCursorHourGlass() override;
    TCursorHourGlass(const TCursorHourGlass &) = delete;
    TCursorHourGlass &operator=(const TCursorHourGlass &) = delete;

private:
    bool FActive = false;
};

using ICursorHourGlassPtr = std::shared_ptr<ICursorHourGlass>;

namespace TUtility {

// Shows Cursor, lets the application process its pending events once and returns the handle.
ICursorHourGlassPtr CreateCursorHourGlass(const QCursor &Cursor = QCursor(Qt::WaitCursor));

} // namespace TUtility
} // namespace StringUtility
