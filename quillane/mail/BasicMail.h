#pragma once
// The abstract mail every reader sees, with the header map and mail options that cross it.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>

// Keys of the header map (header names upper-cased, colon included).
inline const QString kHeaderContentType = QStringLiteral("CONTENT-TYPE:");
inline const QString kHeaderContentTransferEncoding = QStringLiteral("CONTENT-TRANSFER-ENCODING:");
inline const QString kHeaderContentDisposition = QStringLiteral("CONTENT-DISPOSITION:");
inline const QString kHeaderSubject = QStringLiteral("SUBJECT:");
// Pseudo-key listing the attachment names in GetHeadersWithAttachments.
inline const QString kHeaderAttachedFileNames = QStringLiteral("[添付ファイル名]:");

// Orders keys by plain comparison of their UTF-16 code units.
struct THeaderKeyLess
{
    bool operator()(const QString &a, const QString &b) const noexcept
    {
        // Through views: QString::utf16() copies a literal's data to make it terminated.
        const char16_t *const x = QStringView(a).utf16();
        const char16_t *const y = QStringView(b).utf16();
        const qsizetype common = std::min(a.size(), b.size());
        // Keys mostly differ in their first code unit.
        if (common > 0 && x[0] != y[0])
            return x[0] < y[0];
        qsizetype i = 0;
        // Four code units at a time up to the first block that differs.
        for (; i + 4 <= common; i += 4) {
            uint64_t u;
            uint64_t v;
            std::memcpy(&u, x + i, sizeof u);
            std::memcpy(&v, y + i, sizeof v);
            if (u != v)
                break;
        }
        for (; i < common; ++i) {
            if (x[i] != y[i])
                return x[i] < y[i];
        }
        return a.size() < b.size();
    }
};

// Header name -> decoded, trimmed values. A key is the header name up to and including its first
// colon, upper-cased keeping its length and not trimmed; the empty key holds lines without a colon.
class THeaderMap : public std::map<QString, QStringList, THeaderKeyLess>
{
public:
    using std::map<QString, QStringList, THeaderKeyLess>::map;

    // The key a caller's header name ("From:", "content-type:") is looked up under.
    static QString KeyOf(const QString &name);

    bool Contains(const QString &key) const { return find(key) != end(); }
    // The values of the key, empty when it is absent.
    QStringList Values(const QString &key) const;
    // Appends a value to the key, creating it.
    void Add(const QString &key, const QString &value) { (*this)[key].append(value); }
};

// Four words handed to the mail constructors; only TextPartPreference is read
// (1: a text/html part is preferred to text/plain as the body; anything else: the reverse).
// OnWarning receives the messages of header-parsing failures of this mail, on the thread that
// parses it or, for headers decoded when first asked for, on the thread that asks (qWarning when
// unset).
struct TMailOptions
{
    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;
    int32_t TextPartPreference = 0;
    int32_t Reserved4 = 0;
    std::function<void(const QString &Message)> OnWarning;
};

class TBasicMail
{
public:
    TBasicMail() = default;
    // A copy makes its own line views.
    TBasicMail(const TBasicMail &) {}
    TBasicMail &operator=(const TBasicMail &Other);
    virtual ~TBasicMail();

    // The header map.
    virtual const THeaderMap &GetHeaders() const = 0;
    // The values of a key of the header map (empty when it is absent), as GetHeaders().Values(Key).
    virtual QStringList GetHeaderValues(const QString &Key) const;
    // GetHeaders plus the key "[添付ファイル名]:" holding each attachment name (absent when none).
    THeaderMap GetHeadersWithAttachments() const;
    // A copy of the body lines.
    virtual QStringList GetBodyLines() const = 0;
    // The body lines as views, valid while the mail lives; the same lines as GetBodyLines. Here
    // views of GetBodyLines kept by the mail when first asked for (safe from several threads).
    virtual QList<QStringView> GetBodyLineViews() const;
    // Whether Test answers true for a text the body lines are views into: false means that it
    // answers false for every body line. Here each line is tested.
    virtual bool BodyTextsHold(bool (*Test)(QStringView)) const;
    // The multipart boundary; empty for a single-part mail.
    virtual QString GetBoundary() const = 0;
    // The file the mail was read from; empty here.
    virtual QString GetFileName() const;
    // A copy of the attachment names.
    virtual QStringList GetAttachedFileNames() const = 0;
    // The body lines followed by the text of the mail's parts; empty here.
    virtual QStringList GetAllTextLines() const;

private:
    struct TKeptLines;
    // Made by the first GetBodyLineViews here.
    mutable std::atomic<TKeptLines *> FKeptLines{nullptr};
};
