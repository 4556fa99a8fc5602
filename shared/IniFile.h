#pragma once
// In-memory ini file. Sections and keys match ignoring case and the first of duplicates wins;
// values are kept verbatim (quotes included); a present empty key reads as "". Booleans are
// written 1/0 and read as "number != 0". A value never holds a raw CR or LF: they are written
// as blanks. Files are read as UTF-8 with or without a byte-order mark (text that is not valid
// UTF-8 is read in code page 932) and written whole or not at all.

#include <QFileDevice>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Sys {

class TMemIniFile
{
public:
    TMemIniFile() = default;
    // Loads the file when it exists; a missing file gives an empty ini.
    explicit TMemIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &fileName) { FFileName = fileName; }

    // Raises EFOpenError when the file exists but cannot be read.
    void LoadFromFile(const QString &fileName);
    // Writes FileName() (UTF-8 with byte-order mark, CR LF) through SafeFile: written, flushed,
    // synced and checked before it replaces the old file, which stays as it was on failure.
    // Raises EFCreateError with the reason on failure. With ownerOnly the file gets mode 0600.
    void UpdateFile(bool ownerOnly = false) const;
    void SaveToFile(const QString &fileName, bool ownerOnly = false) const;

    void SetStrings(const QStringList &lines);
    QStringList GetStrings() const;
    QString ToText() const; // lines joined with CR LF
    void Clear();

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    double ReadFloat(const QString &section, const QString &key, double defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;       // key names
    QStringList ReadSectionValues(const QString &section) const; // key=value lines
    // Both remove every copy of a repeated section or key; writing a key leaves one copy of it.
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // Appends every section of source whose name is accepted, each copy of a repeated one, with
    // its lines as they stand.
    void CopySections(const TMemIniFile &source, const std::function<bool(const QString &)> &accept);

private:
    struct Section
    {
        QString Name;
        QStringList Lines; // key=value, verbatim
        // Upper-cased key -> index of its first line. Kept current by every change, so that
        // reading never writes and one ini can be read from several threads at once.
        QHash<QString, qsizetype> Index;
        bool Duplicates = false; // some key has more than one line

        qsizetype IndexOfKey(const QString &key) const;
        void RebuildIndex();
        // Removes every line of the key except the one at keep.
        void RemoveKey(const QString &key, qsizetype keep = -1);
    };
    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);

    QString FFileName;
    std::vector<Section> FSections;
};

// One past the highest n for which "<prefix>n" (n in plain decimal) is among the names, the
// prefix matched ignoring case; 0 when there is none. Numbered items of a section (ITEM_0,
// ITEM_1, ...) are read up to there, whatever count the file claims.
int EndOfNumberedNames(const QStringList &names, const QString &prefix);

} // namespace Sys
