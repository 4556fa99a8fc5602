#pragma once
// One condition of a mail filter rule: a text test on an address header, a header value or the
// body, narrowed by child conditions.

#include <QString>

#include <vector>

namespace Sys {
class TMemIniFile;
}
class TBasicMail;
class TMail;

class TFilterRuleItem
{
public:
    // 0..23: the header kinds below; -1: the header named by HeaderName.
    int Header = -1;
    QString HeaderName;
    QString Text;
    // 0: Text must be there; 1: must not be there; any other value: the text test always passes.
    int FindType = 0;
    // True: both texts are upper-cased, so letter case is ignored.
    bool DiscriminateCase = false;
    bool LineHead = false;
    // True: Text is a regular expression; FindType, DiscriminateCase and LineHead are not used.
    bool RegularExpression = false;
    std::vector<TFilterRuleItem> Items;

    // Header kinds (the first 24 values of Header).
    static constexpr int HEADER_COUNT = 24;

    TFilterRuleItem() = default;
    TFilterRuleItem(int Header, const QString &HeaderName, const QString &Text, int FindType, bool DiscriminateCase,
                    bool LineHead, bool RegularExpression);

    // -1..23 sets Header and empties HeaderName; anything else changes nothing.
    void SetHeader(int Kind);
    // Header -1 and the name without one trailing ":".
    void SetHeaderName(const QString &Name);
    // "From:", "Subject:", ... or HeaderName with ":" (empty for an empty name); "" for an unknown kind.
    QString GetHeaderLabel() const;
    // The label, one blank, Text.
    QString GetDisplayText() const;

    // The condition's own test, then any child (when it has children). A mail that is not a TMail
    // never passes. Raises ERegularExpressionError for an empty or malformed pattern.
    bool IsMatch(const TBasicMail &Mail) const;
    bool IsMatch(const TMail &Mail) const;

    // Key form: comma text of vr, hi, he, te, ft, dc, lh, re, items (empty values left out).
    QString ToString() const;
    // Reads the key form or the older positional form into this condition; false when the text is
    // neither. Raises EConvertError for an unreadable flag.
    bool FromString(const QString &Text);

    bool operator==(const TFilterRuleItem &Other) const;
    bool operator!=(const TFilterRuleItem &Other) const { return !(*this == Other); }

    // The label of a header kind ("" for an unknown kind; -1 has no fixed label).
    static QString HeaderLabelOf(int Kind);
};

// The text test of a condition. Raises ERegularExpressionError for an empty or malformed pattern.
bool MatchText(const QString &Source, const QString &Text, int FindType, bool DiscriminateCase, bool LineHead,
               bool RegularExpression);

// The conditions of the older settings layout: FILTER_RULE_COUNT and FILTER_RULE0, FILTER_RULE1, ...
std::vector<TFilterRuleItem> LoadFilterRuleItems(const Sys::TMemIniFile &Ini, const QString &Section);
// True when the list is empty or any condition passes.
bool IsMatchFilterRuleItems(const std::vector<TFilterRuleItem> &Items, const TBasicMail &Mail);
