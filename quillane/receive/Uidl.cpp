#include "quillane/receive/Uidl.h"

#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <algorithm>

namespace MailReceiver {

// ---- TUidlList ----

qsizetype TUidlList::LowerBound(const QString &Uidl) const
{
    const auto it = std::lower_bound(FItems.cbegin(), FItems.cend(), Uidl, [](const QString &a, const QString &b) {
        return Sys::CompareText(a, b) < 0;
    });
    return it - FItems.cbegin();
}

void TUidlList::Add(const QString &Uidl)
{
    if (!FSorted) {
        FItems.append(Uidl);
        return;
    }
    const qsizetype at = LowerBound(Uidl);
    if (at < FItems.size() && Sys::CompareText(FItems[at], Uidl) == 0)
        return;
    FItems.insert(at, Uidl);
}

qsizetype TUidlList::IndexOf(const QString &Uidl) const
{
    if (FSorted) {
        const qsizetype at = LowerBound(Uidl);
        return at < FItems.size() && Sys::CompareText(FItems[at], Uidl) == 0 ? at : -1;
    }
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (Sys::SameText(FItems[i], Uidl))
            return i;
    }
    return -1;
}

// ---- TUidl ----

TUidl::TUidl(const TUidl &Other)
{
    Assign(Other);
}

TUidl &TUidl::operator=(const TUidl &Other)
{
    Assign(Other);
    return *this;
}

void TUidl::Init()
{
    FPop3Uidl.clear();
}

void TUidl::Assign(const TUidl &Source)
{
    if (&Source == this)
        return;
    TPop3Uidl copy;
    for (const auto &[key, list] : Source.FPop3Uidl)
        copy.emplace(key, std::make_unique<TUidlList>(*list));
    FPop3Uidl = std::move(copy);
}

bool TUidl::Equals(const TUidl &Other) const
{
    if (FPop3Uidl.size() != Other.FPop3Uidl.size())
        return false;
    for (const auto &[key, list] : FPop3Uidl) {
        const TUidlList *other = Other.GetUidl(key);
        if (other == nullptr || list->Strings() != other->Strings())
            return false;
    }
    return true;
}

const TUidlList *TUidl::GetUidl(const QString &Key) const
{
    const auto it = FPop3Uidl.find(Key);
    return it == FPop3Uidl.end() ? nullptr : it->second.get();
}

void TUidl::SetUidl(const QString &Key, const QStringList &Uidls)
{
    auto list = std::make_unique<TUidlList>(true);
    for (const QString &uidl : Uidls)
        list->Add(uidl);
    FPop3Uidl[Key] = std::move(list);
}

void TUidl::SetUidl(const QString &Key, const std::vector<QString> &Uidls)
{
    SetUidl(Key, QStringList(Uidls.cbegin(), Uidls.cend()));
}

void TUidl::Add(const QString &Key, const QString &Uidl)
{
    std::unique_ptr<TUidlList> &list = FPop3Uidl[Key];
    if (!list)
        list = std::make_unique<TUidlList>(false);
    list->Add(Uidl);
}

void TUidl::Compact(const QStringList &Keys)
{
    for (auto it = FPop3Uidl.begin(); it != FPop3Uidl.end();) {
        if (Keys.contains(it->first))
            ++it;
        else
            it = FPop3Uidl.erase(it);
    }
}

void TUidl::LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section)
{
    Init();
    for (const QString &key : Ini.ReadSection(Section))
        SetUidl(key, Sys::SetCommaText(Ini.ReadString(Section, key, QString())));
}

void TUidl::SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const
{
    Ini.EraseSection(Section);
    for (const auto &[key, list] : FPop3Uidl)
        Ini.WriteString(Section, key, Sys::GetCommaText(list->Strings()));
}

} // namespace MailReceiver
