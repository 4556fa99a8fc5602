/*
 * Implements the shared parts of TBasicMail and THeaderMap. Body line views are built on first
 * request and published through one atomic pointer that the destructor and assignment free.
 * Upper-cased header keys come from a small per-thread cache. The remaining methods answer header
 * lookups or return empty defaults.
 */
#include "quillane/mail/BasicMail.h"

#include "shared/RecentLookups.h"
#include "shared/SysUtils.h"

#include <QStringView>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The longest header name whose key is kept.
constexpr qsizetype kKeptKeyNameSize = 64;

} // namespace

// Views point into Lines, so the two live and die together, and Lines must not change once Views
// exist.
struct TBasicMail::TKeptLines
{
    QStringList Lines;
    QList<QStringView> Views;
};

// Only this mail's kept lines are dropped; the next GetBodyLineViews rebuilds them from this
// mail's own body.
TBasicMail &TBasicMail::operator=(const TBasicMail &Other)
{
    if (this != &Other)
        delete FKeptLines.exchange(nullptr);
    return *this;
}

TBasicMail::~TBasicMail()
{
    delete FKeptLines.load();
}

QList<QStringView> TBasicMail::GetBodyLineViews() const
{
    // Threads may race here, each building its own copy. On failure compare_exchange_strong loads
    // the winner's pointer into kept, and the loser's unique_ptr frees its copy.
    TKeptLines *kept = FKeptLines.load(std::memory_order_acquire);
    if (!kept) {
        auto made = std::make_unique<TKeptLines>();
        made->Lines = GetBodyLines();
        made->Views.reserve(made->Lines.size());
        for (const QString &line : std::as_const(made->Lines))
            made->Views.append(line);
        // The first thread's lines are kept; another's are dropped.
        if (FKeptLines.compare_exchange_strong(kept, made.get(), std::memory_order_acq_rel))
            kept = made.release();
    }
    return kept->Views;
}

QString THeaderMap::KeyOf(const QString &name)
{
    // Callers ask for the same few names mail after mail: the keys of the last ones are kept per
    // thread.
    if (name.isEmpty() || name.size() > kKeptKeyNameSize)
        return Sys::AnsiUpperCase(name);
    thread_local TRecentLookups<QString, QString, 4> kept;
    const QStringView asked(name);
    if (std::optional<QString> key = kept.Find([asked](const QString &known) { return QStringView(known) == asked; }))
        return *std::move(key);
    QString key = Sys::AnsiUpperCase(name);
    kept.Keep(name, key);
    return key;
}

QStringList THeaderMap::Values(const QString &key) const
{
    const auto it = find(key);
    return it == end() ? QStringList() : it->second;
}

QStringList TBasicMail::GetHeaderValues(const QString &Key) const
{
    return GetHeaders().Values(Key);
}

THeaderMap TBasicMail::GetHeadersWithAttachments() const
{
    // A copy, so the added pseudo-key never reaches the mail's own map.
    THeaderMap headers = GetHeaders();
    for (const QString &name : GetAttachedFileNames())
        headers.Add(kHeaderAttachedFileNames, name);
    return headers;
}

QString TBasicMail::GetFileName() const
{
    return QString();
}

bool TBasicMail::BodyTextsHold(bool (*Test)(QStringView)) const
{
    const QList<QStringView> lines = GetBodyLineViews();
    return std::any_of(lines.cbegin(), lines.cend(), Test);
}

QStringList TBasicMail::GetAllTextLines() const
{
    return QStringList();
}
