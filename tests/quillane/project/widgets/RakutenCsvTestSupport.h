#pragma once
// Fixture files of the marketplace item-CSV tests and acting on the next modal dialog.

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace RakutenCsvTest {

// A file of the fixture set of one encoding ("sjis" or "utf8").
inline QString Fixture(const char *encoding, const char *name)
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/rakuten-item-csv/%1/%2")
        .arg(QString::fromLatin1(encoding), QString::fromLatin1(name));
}

// Runs Act on the first modal dialog of type T that opens; Act must close it.
template <typename T>
void WhenModal(std::function<void(T &)> Act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            Act(*dialog);
        }
    });
    timer->start();
}

} // namespace RakutenCsvTest
