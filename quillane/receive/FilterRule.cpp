/*
 * Holds a named list of root conditions and hands matching to IsMatchFilterRuleItems, so one
 * passing condition is enough. In text form the first comma-text element is the name and each
 * later element is one condition's own text.
 */
#include "quillane/receive/FilterRule.h"

#include "quillane/mail/EMLMail.h"
#include "shared/CommaText.h"

TFilterRule::TFilterRule(const QString &Name, const std::vector<TFilterRuleItem> &Items) : Name(Name), Items(Items) {}

TFilterRule::TFilterRule(const TFilterRule &Other) : TIsMatchFilterRule()
{
    Assign(Other);
}

TFilterRule &TFilterRule::operator=(const TFilterRule &Other)
{
    Assign(Other);
    return *this;
}

void TFilterRule::Assign(const TFilterRule &Other)
{
    if (&Other == this)
        return;
    Name = Other.Name;
    Items = Other.Items;
}

bool TFilterRule::IsMatch(const TBasicMail &Mail) const
{
    return IsMatchFilterRuleItems(Items, Mail);
}

bool TFilterRule::IsMatch(const TEMLMail &Mail) const
{
    return IsMatch(static_cast<const TBasicMail &>(Mail));
}

QString TFilterRule::ToString() const
{
    QStringList elements{Name};
    for (const TFilterRuleItem &item : Items)
        elements << item.ToString();
    return Sys::GetCommaText(elements);
}

bool TFilterRule::FromString(const QString &Text)
{
    const QStringList elements = Sys::SetCommaText(Text);
    // An empty text leaves the rule unchanged and still reports success.
    if (elements.isEmpty())
        return true;
    Name = elements.first();
    // Items is not cleared first, so reading into a rule that already has conditions adds to them;
    // elements that no condition can read are skipped.
    for (qsizetype i = 1; i < elements.size(); ++i) {
        TFilterRuleItem item;
        if (item.FromString(elements[i]))
            Items.push_back(std::move(item));
    }
    return true;
}

bool TFilterRule::operator==(const TFilterRule &Other) const
{
    return Name == Other.Name && Items == Other.Items;
}
