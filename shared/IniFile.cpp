/*
 * Keeps an ini file in memory as ordered sections, each a list of "key=value" lines with an index
 * from upper-cased key to line position. The constructor loads the file if it exists; reads and
 * writes touch only memory until UpdateFile or SaveToFile writes the whole text, UTF-8 with
 * byte-order mark and CRLF ends, through SafeFile::Save. Section names and keys match without
 * regard to case. Repeated sections or keys are tolerated on reading, with the first copy winning,
 * and are removed when a key is written or deleted. Comment lines, blank lines and lines before
 * the first section are dropped on loading, so they do not survive a save.
 */
#include "shared/IniFile.h"

#include "shared/Codec.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace Sys {

namespace {

// Text of an ini file: UTF-8 with or without byte-order mark; bytes that are not valid UTF-8
// are read in code page 932, as older files were written.
QString DecodeIniText(const QByteArray &bytes)
{
    // After a byte-order mark the rest is taken as UTF-8 without an error check; without one, any
    // decoding error makes the whole file be read again in code page 932.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? Codec::Decode(bytes, 932) : text;
}

QString WithoutLineBreaks(const QString &value)
{
    // A stored value must stay on one line. CRLF is replaced first so it becomes one space, not
    // two: "a\r\nb" gives "a b".
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString result = value;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName) : FFileName(fileName)
{
    // A missing file leaves the object empty, but FFileName is kept so UpdateFile can create it; a
    // file that exists but cannot be opened raises EFOpenError.
    if (QFile::exists(fileName))
        LoadFromFile(fileName);
}

void TMemIniFile::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(fileName, file.errorString()));
    SetStrings(StringUtility::TUtility::SplitLine(DecodeIniText(file.readAll())));
}

void TMemIniFile::SetStrings(const QStringList &lines)
{
    FSections.clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        // Spaces around the key and the value are trimmed, so "Key = v " is held as "Key=v". A
        // line without '=' stays in its section but is not indexed, and "[]" opens a section with
        // an empty name.
        const QString line = Trim(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            FSections.emplace_back();
            FSections.back().Name = Trim(line.mid(1, line.size() - 2));
            current = &FSections.back();
        } else if (current) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq >= 0)
                current->Lines.append(Trim(line.left(eq)) + u'=' + Trim(line.mid(eq + 1)));
            else
                current->Lines.append(line);
        }
    }
    // Each index is built once all lines are in place; a repeated key sets Duplicates and only its
    // first line is indexed.
    for (Section &section : FSections)
        section.RebuildIndex();
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList lines;
    for (const Section &section : FSections) {
        // Each section is followed by one blank line, so saving normalises the layout.
        lines.append(u'[' + section.Name + u']');
        lines.append(section.Lines);
        lines.append(QString());
    }
    return lines;
}

QString TMemIniFile::ToText() const
{
    QString text;
    for (const QString &line : GetStrings()) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TMemIniFile::Clear()
{
    FSections.clear();
}

void TMemIniFile::UpdateFile(bool ownerOnly) const
{
    SaveToFile(FFileName, ownerOnly);
}

void TMemIniFile::SaveToFile(const QString &fileName, bool ownerOnly) const
{
    // The byte-order mark makes the next load take the first branch of DecodeIniText.
    SafeFile::Save(fileName, QByteArray("\xEF\xBB\xBF") + ToText().toUtf8(), ownerOnly);
}

qsizetype TMemIniFile::Section::IndexOfKey(const QString &key) const
{
    // Returns -1 when absent; "host" finds "Host=..." because both sides are upper-cased.
    return Index.value(AnsiUpperCase(key), -1);
}

void TMemIniFile::Section::RebuildIndex()
{
    Index.clear();
    Index.reserve(Lines.size());
    Duplicates = false;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const qsizetype eq = Lines[i].indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = AnsiUpperCase(Lines[i].left(eq));
        if (Index.contains(name))
            Duplicates = true; // the first of duplicates wins
        else
            Index.insert(name, i);
    }
}

// Drops every line of the key except the one at position `keep`, then rebuilds the index because
// positions shift. Lines "A=1","B=2","a=3" with keep 0 leave "A=1","B=2".
void TMemIniFile::Section::RemoveKey(const QString &key, qsizetype keep)
{
    if (IndexOfKey(key) < 0)
        return;
    const QString name = AnsiUpperCase(key);
    QStringList kept;
    kept.reserve(Lines.size());
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const qsizetype eq = Lines[i].indexOf(u'=');
        if (i == keep || eq < 0 || AnsiUpperCase(Lines[i].left(eq)) != name)
            kept.append(Lines[i]);
    }
    Lines = std::move(kept);
    RebuildIndex();
}

const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const
{
    for (const Section &section : FSections)
        if (SameText(section.Name, name))
            return &section;
    return nullptr;
}

TMemIniFile::Section *TMemIniFile::FindSection(const QString &name)
{
    for (Section &section : FSections)
        if (SameText(section.Name, name))
            return &section;
    return nullptr;
}

QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *s = FindSection(section);
    if (!s)
        return defaultValue;
    const qsizetype i = s->IndexOfKey(key);
    return i < 0 ? defaultValue : ValueOf(s->Lines[i]);
}

int TMemIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    QString text = ReadString(section, key, QString());
    // "0x1F" is rewritten to "$1F" before conversion; a bare "0x" is left as it is.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text = u'$' + text.mid(2);
    return StrToIntDef(text, defaultValue);
}

bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    return StrToFloatDef(ReadString(section, key, QString()), defaultValue);
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = FindSection(section);
    if (!s) {
        FSections.emplace_back();
        FSections.back().Name = section;
        s = &FSections.back();
    }
    // The key is written exactly as given; only the value is cleaned of line breaks.
    const QString line = key + u'=' + WithoutLineBreaks(value);
    const qsizetype i = s->IndexOfKey(key);
    // An existing key is overwritten in place and keeps its position; a new one is appended and
    // indexed directly, without a full rebuild.
    if (i >= 0) {
        s->Lines[i] = line;
        // Copies behind the first would come back as soon as it is deleted: the written value is
        // the only one.
        if (s->Duplicates)
            s->RemoveKey(key, i);
    } else {
        s->Lines.append(line);
        s->Index.insert(AnsiUpperCase(key), s->Lines.size() - 1);
    }
    // FindSection returns the first section of a name, so the key is removed from every other
    // section of that name, leaving the written value as the only one.
    for (Section &later : FSections)
        if (&later != s && SameText(later.Name, section))
            later.RemoveKey(key);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits.
    WriteString(section, key, QString::number(value, 'g', 15));
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    return s && s->IndexOfKey(key) >= 0;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &section : FSections)
        names.append(section.Name);
    return names;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = FindSection(section))
        for (const QString &line : s->Lines)
            if (line.contains(u'='))
                keys.append(NameOf(line));
    return keys;
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) const
{
    const Section *s = FindSection(section);
    // Returns the raw lines, including those without '='.
    return s ? s->Lines : QStringList();
}

// Every copy goes: a repeated section or key would otherwise take the place of the one removed.
void TMemIniFile::EraseSection(const QString &section)
{
    std::erase_if(FSections, [&section](const Section &s) { return SameText(s.Name, section); });
}

void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    for (Section &s : FSections)
        if (SameText(s.Name, section))
            s.RemoveKey(key);
}

void TMemIniFile::CopySections(const TMemIniFile &source, const std::function<bool(const QString &)> &accept)
{
    // Sections are appended, not merged: a name already present gains a second copy that
    // FindSection does not reach.
    for (const Section &section : source.FSections)
        if (accept(section.Name))
            FSections.push_back(section);
}

// Returns one past the highest n among names of the form prefix plus decimal n, the prefix
// compared without case, or 0 when there is none. Comparing the digits with QString::number(n)
// rejects "+3", "03" and " 3", and the bound keeps n + 1 from overflowing. With prefix "Item",
// "Item0", "item2", "Item02" and "ItemX" give 3.
int EndOfNumberedNames(const QStringList &names, const QString &prefix)
{
    int end = 0;
    for (const QString &name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(name).mid(prefix.size());
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (ok && n >= 0 && n < std::numeric_limits<int>::max() && digits == QString::number(n))
            end = std::max(end, n + 1);
    }
    return end;
}

} // namespace Sys
