#pragma once
// A mail filter rule: root conditions taken as alternatives; a rule without conditions passes
// every mail. Stored as one comma text.

#include "quillane/receive/FilterRuleItem.h"

#include <QString>

#include <vector>

class TBasicMail;
class TEMLMail;

class TIsMatchFilterRule
{
public:
    virtual ~TIsMatchFilterRule() = default;
    virtual bool IsMatch(const TBasicMail &Mail) const = 0;

protected:
    TIsMatchFilterRule() = default;
    TIsMatchFilterRule(const TIsMatchFilterRule &) = default;
    TIsMatchFilterRule &operator=(const TIsMatchFilterRule &) = default;
};

class TFilterRule : public TIsMatchFilterRule
{
public:
    QString Name;
    std::vector<TFilterRuleItem> Items;

    TFilterRule() = default;
    TFilterRule(const QString &Name, const std::vector<TFilterRuleItem> &Items);
    TFilterRule(const TFilterRule &Other);
    TFilterRule &operator=(const TFilterRule &Other);
    ~TFilterRule() override = default;

    bool IsMatch(const TBasicMail &Mail) const override;
    virtual bool IsMatch(const TEMLMail &Mail) const;
    // Comma text of Name followed by the key forms of the root conditions.
    virtual QString ToString() const;
    // Sets Name and appends the readable conditions of the text; always true. Raises EConvertError
    // for an unreadable flag.
    virtual bool FromString(const QString &Text);
    virtual void Assign(const TFilterRule &Other);

    bool operator==(const TFilterRule &Other) const;
    bool operator!=(const TFilterRule &Other) const { return !(*this == Other); }
};
