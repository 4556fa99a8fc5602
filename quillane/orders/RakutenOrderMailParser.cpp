// The export's order-mail parser: order confirmations, cancellations (also the short mobile
// notice) and reservation applications, read from their decoded body lines.

#include "quillane/mail/EMLMail.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/orders/OrderDateReader.h"
#include "quillane/orders/OrderText.h"
#include "quillane/orders/RakutenOrderMail.h"
#include "quillane/orders/RecurringTexts.h"
#include "shared/FileUtils.h"
#include "shared/MECSUtils.h"
#include "shared/MailUtils.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Mall::Rakuten {

using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;
using StringUtility::TUtility::GetRegexText;
using StringUtility::TUtility::GetRegexTextList;

namespace {

using OrderText::Find;
using OrderText::Recurring;
using OrderText::SameText;
using OrderText::ThreadTable;
using OrderText::TRecurringTexts;

const QString kCrLf = QStringLiteral("\r\n");

// Order header labels.
const QString kOrderNumber = QStringLiteral("[受注番号]");
const QString kReceiptNumber = QStringLiteral("[受付番号]");
const QString kOrderDate = QStringLiteral("[日時]");
const QString kReceiptDate = QStringLiteral("[受付日時]");
const QString kApplicationNumber = QStringLiteral("[申込番号]");
const QString kApplicationDate = QStringLiteral("[申込日時]");
const QString kReleaseDate = QStringLiteral("[発売日]");
const QString kCustomer = QStringLiteral("[注文者]");
const QString kTel = QStringLiteral("           (TEL)");
const QString kPayment = QStringLiteral("[支払方法]");
const QString kPointMethod = QStringLiteral("[ポイント利用方法]");
const QString kDelivery = QStringLiteral("[配送方法]");
const QString kDeliveryDate = QStringLiteral("[配送日時指定]");
const QString kRemarks = QStringLiteral("[備考]");
const QString kShopName = QStringLiteral("[ショップ名]");
const QString kNotice = QStringLiteral("【ご注意】");

const QString kPostAlone = QStringLiteral("^ +〒([0-9 \\-]+)$");
const QString kPostMark = QStringLiteral("^ +〒");
const QString kAddressLine = QStringLiteral(" +([^ ].*)$");
const QString kTelAnywhere = QStringLiteral(" +\\(TEL\\)(.*)");

// Body.
const QString kProductsStart = QStringLiteral("==========");
const QString kProductsEnd = QString(68, QLatin1Char('*'));
const QString kRecipient = QStringLiteral("[送付先]   ");
const QString kGift = QStringLiteral("           (のし)");
const QString kProducts = QStringLiteral("[商品]");
const QString kSeparator = QStringLiteral("----------");
const QString kPriceLine = QStringLiteral("価格 ");
const QString kPriceStart = QStringLiteral("価格  ");
const QString kPoints = QStringLiteral("獲得ポイント");
const QString kWrapping = QStringLiteral("[ラッピング]");

// Footer.
const QString kSubtotal = QStringLiteral("小計 ");
const QString kTax = QStringLiteral("消費税 ");
const QString kShipping = QStringLiteral("送料 ");
const QString kTaxTotal = QStringLiteral("税額計 ");
const QString kDeliveryCost = QStringLiteral("代引料 ");
const QString kPointUse = QStringLiteral("ポイント利用 -");
const QString kTotal = QStringLiteral("合計 ");
const QString kYen = QStringLiteral("(円)");
const QString kYenWide = QStringLiteral("（円）");

// Mobile cancellation notice and shop-name fallback.
const QString kMobileNumber = QStringLiteral("注文番号:");
const QString kMobileProducts = QStringLiteral("商品名:");
const QString kMobileShop = QStringLiteral("ご利用店舗:");
const QString kShopFallback = QStringLiteral("■ ショップ名 ：");

// Lines of a body, a part of a body's list.
using TLines = std::span<const QStringView>;

// Views of the list's lines.
std::vector<QStringView> ViewsOf(const QStringList &Lines)
{
    return std::vector<QStringView>(Lines.cbegin(), Lines.cend());
}

TLines LinesOf(const std::vector<QStringView> &Views)
{
    return TLines(Views.data(), Views.size());
}

// A line of the list; empty past either end.
QStringView At(TLines Lines, qsizetype Index)
{
    return Index >= 0 && Index < qsizetype(Lines.size()) ? Lines[size_t(Index)] : QStringView();
}

int ToInt(const QString &Text)
{
    return Sys::StrToIntDef(Text, 0);
}

// ToInt(RemoveComma(Text)), without a copy for plain digits and commas.
int CommaNumber(QStringView Text)
{
    int value = 0;
    if (OrderText::ReadCommaDigits(Text, value))
        return value;
    return ToInt(TRakutenOrderMail::RemoveComma(Text.toString()));
}

// OrderText::StartsWith for a label that is not empty, compared inline: a line that differs in
// its first unit at once, any other four units at a time.
inline bool Begins(QStringView Line, QStringView Label)
{
    const qsizetype size = Label.size();
    if (Line.size() < size || Line.utf16()[0] != Label.utf16()[0])
        return false;
    return SameText(Line.first(size), Label);
}

// CommaRun for a run without digits or with more than nine: Index is on its end or its tenth
// digit.
Q_NEVER_INLINE int LongCommaRun(QStringView Line, qsizetype Begin, qsizetype &Index)
{
    const char16_t *const text = Line.utf16();
    while (Index < Line.size() && (OrderText::IsAsciiDigit(text[Index]) || text[Index] == u','))
        ++Index;
    return CommaNumber(Line.sliced(Begin, Index - Begin));
}

// The digits and commas from Index on, Index left behind them; their value as CommaNumber reads
// them.
inline int CommaRun(QStringView Line, qsizetype &Index)
{
    const char16_t *const text = Line.utf16();
    const qsizetype size = Line.size();
    const qsizetype begin = Index;
    int value = 0;
    int digits = 0;
    for (; Index < size; ++Index) {
        const char16_t unit = text[Index];
        if (unit >= u'0' && unit <= u'9') {
            if (++digits > 9)
                break;
            value = value * 10 + (unit - u'0');
        } else if (unit != u',') {
            break;
        }
    }
    if (digits > 0 && digits <= 9)
        return value;
    return LongCommaRun(Line, begin, Index);
}

// Whether the text at Index is the yen mark "(円)".
inline bool YenMarkAt(QStringView Line, qsizetype Index)
{
    const char16_t *const text = Line.utf16();
    return Index + 3 <= Line.size() && text[Index] == u'(' && text[Index + 1] == u'円' && text[Index + 2] == u')';
}

// Sys::Trim of the text as a string of its own.
QString TrimmedText(QStringView Text)
{
    return OrderText::Trimmed(Text).toString();
}

// The trimmed text after the label (the line begins with it), shared.
QString SharedKeyAfter(QStringView Label, QStringView Line)
{
    return Recurring(OrderText::Trimmed(Line.sliced(Label.size())));
}

// GetKeyAfterValue on a view.
QString KeyAfter(QStringView Label, QStringView Line)
{
    if (!OrderText::StartsWith(Line, Label))
        return QString();
    return TrimmedText(Line.sliced(Label.size()));
}

// GetRegexText on a view (the cancellation's own lines only).
QString RegexText(QStringView Line, const QString &Pattern)
{
    return GetRegexText(Line.toString(), Pattern);
}

bool IsBlank(TLines Lines)
{
    for (const QStringView line : Lines)
        if (!OrderText::Trimmed(line).isEmpty())
            return false;
    return true;
}

QString FallbackShopName(TLines Lines)
{
    for (const QStringView line : Lines)
        if (OrderText::StartsWith(line, kShopFallback))
            return KeyAfter(kShopFallback, line);
    return QString();
}

// ParseCustomerName as parts of the text; a null part for a string left null.
void CustomerNameParts(QStringView Text, QStringView &Name, QStringView &Yomi)
{
    const char16_t *units = Text.utf16();
    const qsizetype size = Text.size();
    if (size >= 3 && units[size - 3] == u')' && units[size - 2] == u' ' && units[size - 1] == u'様') {
        // The last "(" (none among the ending three), then the first ")" after it.
        qsizetype open = size - 3;
        while (--open >= 0 && units[open] != u'(') {
        }
        if (open >= 0) {
            qsizetype close = open + 1;
            while (units[close] != u')')
                ++close;
            Yomi = OrderText::Trimmed(Text.sliced(open + 1, close - open - 1));
            Name = OrderText::Trimmed(Text.first(open));
            return;
        }
    }
    qsizetype honorific = 0;
    while (honorific < size && units[honorific] != u'様')
        ++honorific;
    Name = honorific == size ? QStringView() : OrderText::Trimmed(Text.first(honorific));
    Yomi = QStringView();
}

// ParseCustomerName on a view.
void SplitCustomerName(QStringView Text, QString &Name, QString &Yomi)
{
    QStringView name, yomi;
    CustomerNameParts(Text, name, yomi);
    Name = name.toString();
    Yomi = yomi.toString();
}

// The text after the label as a customer name and reading.
void CustomerNameAfter(QStringView Label, QStringView Line, QStringView &Name, QStringView &Yomi)
{
    if (OrderText::StartsWith(Line, Label))
        CustomerNameParts(OrderText::Trimmed(Line.sliced(Label.size())), Name, Yomi);
    else
        CustomerNameParts(QStringView(), Name, Yomi);
}

// GetAddressValue on a view.
void AddressValue(QStringView Line, QString &Post, QString &Address)
{
    QStringView post, address;
    if (!OrderText::SplitPostAddressLine(Line, post, address)) // "^ +〒([0-9\-]+) (.+)$"
        return;
    Post = post.toString();
    Address = address.toString();
}

// Text's copy, or the known text of the kind equal to it when texts are known.
QString KnownText(const TRakutenOrderMail::TKnownTexts *Known, TRakutenOrderMail::TKnownTexts::TKind Kind,
                  QStringView Text)
{
    return Known ? Known->Text(Kind, Text) : Text.toString();
}

// GetKeyAfterLines on views, with the stop labels given as a list of their own.
QString KeyAfterLines(TLines Lines, std::initializer_list<const QString *> StopLabels, qsizetype &Index,
                      const TRakutenOrderMail::TKnownTexts *Known = nullptr,
                      TRakutenOrderMail::TKnownTexts::TKind Kind = TRakutenOrderMail::TKnownTexts::ktCount)
{
    const qsizetype size = qsizetype(Lines.size());
    const qsizetype first = qMax<qsizetype>(Index, 0);
    qsizetype i = first;
    qsizetype length = 0;
    for (; i < size; ++i) {
        const QStringView line = Lines[size_t(i)];
        bool stop = false;
        for (const QString *label : StopLabels) {
            if (Begins(line, *label)) {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        length += line.size() + 2;
    }
    Index = i - 1;
    // The lines each followed by CR LF, trimmed: written once into a text of that length.
    QVarLengthArray<char16_t, 512> joined(length);
    char16_t *out = joined.data();
    for (qsizetype k = first; k < i; ++k) {
        const QStringView line = Lines[size_t(k)];
        std::char_traits<char16_t>::copy(out, line.utf16(), size_t(line.size()));
        out += line.size();
        *out++ = u'\r';
        *out++ = u'\n';
    }
    const QStringView text = OrderText::Trimmed(QStringView(joined.data(), length));
    return Kind != TRakutenOrderMail::TKnownTexts::ktCount ? KnownText(Known, Kind, text) : text.toString();
}

// The record of the header values, taken over.
std::unique_ptr<TRakutenOrderMail> NewMail(TRakutenOrderMail::THeaderValues &V, const QString &ToText, int Subtotal,
                                           int Tax, int ShippingCost, int DeliveryCost, int PointUse, int Total)
{
    return std::make_unique<TRakutenOrderMail>(std::move(V), ToText, Subtotal, Tax, ShippingCost, DeliveryCost,
                                               PointUse, Total);
}

std::unique_ptr<TRakutenOrderMail> FinishMail(TRakutenOrderMail::THeaderValues &V, const QString &ToText,
                                              TOrderType Kind, TRakutenOrderCustomers &Customers, int Subtotal, int Tax,
                                              int ShippingCost, int DeliveryCost, int PointUse, int Total)
{
    if (V.Number.isEmpty() || Customers.IsEmpty())
        return nullptr;
    const Sys::TDateTime dateOfSale = V.DateOfSale;
    auto mail = NewMail(V, ToText, Subtotal, Tax, ShippingCost, DeliveryCost, PointUse, Total);
    mail->SetOrderType(Kind);
    if (Kind == TOrderType::mtRakutenSubscription)
        mail->SetDateOfSale(dateOfSale);
    mail->SetOrderCustomers(std::move(Customers));
    return mail;
}

std::unique_ptr<TRakutenOrderMail> ParseBody(const QString &ToText, TLines BodyLines, TOrderType Kind,
                                             const TRakutenOrderMail::TKnownTexts *Known = nullptr);

} // namespace

// ---- text helpers ----

QString TRakutenOrderMail::GetKeyAfterValue(const QString &Label, const QString &Line)
{
    return KeyAfter(Label, Line);
}

QString TRakutenOrderMail::GetKeyAfterLines(const QStringList &Lines, const QStringList &StopLabels, bool Trim,
                                            qsizetype &Index)
{
    QString result;
    qsizetype i = qMax<qsizetype>(Index, 0);
    for (; i < Lines.size(); ++i) {
        const QString &line = Lines.at(i);
        bool stop = false;
        for (const QString &label : StopLabels) {
            if (OrderText::StartsWith(line, label)) {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        result += line;
        result += kCrLf;
    }
    Index = i - 1;
    return Trim ? Sys::Trim(result) : result;
}

bool TRakutenOrderMail::IsPostAddressLine(const QString &Line)
{
    return OrderText::IsPostAddressLine(Line); // "^ +〒[0-9 \-]+ .+$"
}

void TRakutenOrderMail::GetAddressValue(const QString &Line, QString &Post, QString &Address)
{
    AddressValue(Line, Post, Address);
}

void TRakutenOrderMail::ParseCustomerName(const QString &Text, QString &Name, QString &Yomi)
{
    SplitCustomerName(Text, Name, Yomi);
}

bool TRakutenOrderMail::ParseDate(const QString &Text, Sys::TDateTime &Date)
{
    return OrderDateReader::TryReadDateTime(Sys::Trim(Text), Date);
}

QString TRakutenOrderMail::RemoveComma(const QString &Text)
{
    if (!OrderText::IsDigitsAndCommas(Text))
        return Text;
    QString result = Text;
    result.remove(QLatin1Char(','));
    return result;
}

QString TRakutenOrderMail::SplitText(const QString &Text, const QString &Start, const QString &Last)
{
    QString rest = Text;
    const qsizetype start = Text.indexOf(Start);
    if (start >= 0)
        rest = Text.mid(start + Start.size());
    const qsizetype last = rest.indexOf(Last);
    return last < 0 ? rest : rest.left(last);
}

// ---- subject and entry points ----

int TRakutenOrderMail::GetOrderTypeFromSubject(const QString &Subject)
{
    if (Subject == TOrderTypeUtils::SUBJECT_RAKUTEN)
        return TOrderTypeUtils::ToInt(TOrderType::mtRakuten);
    if (Subject == TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE)
        return TOrderTypeUtils::ToInt(TOrderType::mtRakutenMobile);
    if (Subject == TOrderTypeUtils::SUBJECT_RAKUTEN_CANCEL)
        return TOrderTypeUtils::ToInt(TOrderType::mtRakutenCancel);
    if (Subject == TOrderTypeUtils::SUBJECT_RAKUTEN_SUBSCRIPTION)
        return TOrderTypeUtils::ToInt(TOrderType::mtRakutenSubscription);
    return -1;
}

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMail(const QString &FileName)
{
    const StringUtility::TRawByteStringDynArray lines =
        TEMLParser::SplitSavedMail(StringUtility::TUtility::LoadFromFile(FileName));
    TEMLMail mail(lines, TMailOptions{}, QString());
    mail.SetFileName(FileName);
    return ParseMail(mail);
}

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMail(const TMail &Mail, const TKnownTexts *Known)
{
    const int kind = GetOrderTypeFromSubject(Mail.GetHeaderValues(QStringLiteral("SUBJECT:")).value(0));
    if (kind < 0)
        return nullptr;
    // The non-empty addresses joined with ", " (a single one shared, not copied).
    QString toText;
    if (const auto list = Mail.GetAddressList(QStringLiteral("To:"))) {
        bool first = true;
        for (const TEMailAddressItem &item : *list) {
            if (item.GetAddress().isEmpty())
                continue;
            if (!first)
                toText += QStringLiteral(", ");
            toText += item.GetAddress();
            first = false;
        }
    }
    // The mail's own lines; a line with a character the mapping fix replaces is read from a fixed
    // copy (ToBodyStringArray's text).
    QList<QStringView> views = Mail.GetBodyLineViews();
    QStringList fixed;
    const bool fixing = Mail.BodyTextsHold(MECSUtils::NeedsMappingFix_JISX0208ToUnicode);
    for (qsizetype i = 0; fixing && i < views.size(); ++i) {
        if (MECSUtils::NeedsMappingFix_JISX0208ToUnicode(views.at(i))) {
            fixed.append(MECSUtils::MecsMappingFix_JISX0208ToUnicode(views.at(i).toString()));
            views[i] = fixed.constLast();
        }
    }
    return ParseBody(toText, TLines(views.constData(), size_t(views.size())), TOrderTypeUtils::ToOrderType(kind),
                     Known);
}

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMail(const QString &Subject, const QString &ToText,
                                                                const QStringList &BodyLines)
{
    const int kind = GetOrderTypeFromSubject(Subject);
    if (kind < 0)
        return nullptr;
    return ParseMail(StringUtility::TMailUtils::GetAddressesText(ToText),
                     StringUtility::TMailUtils::ToBodyStringArray(BodyLines), TOrderTypeUtils::ToOrderType(kind));
}

// ---- header readers ----

namespace {

using THeaderValues = TRakutenOrderMail::THeaderValues;
using TKnownTexts = TRakutenOrderMail::TKnownTexts;

enum class TStepResult {
    NotMine, // the line is not this step's: wait on
    Stay,    // read, and this step reads further lines of its kind
    Next,    // read: the next step waits
    Done,    // the header is complete; its last line is the current one
    Failed,  // the header cannot give a mail
};

// One step of a header: the line it waits for and what it reads from it. A plain step reads the
// value after Label into Field (a shared copy for a value that recurs from mail to mail); any
// other step has its own Read, which may take further lines by moving the index. A step that does
// not take a line lets step OrSkipTo try it; when that one takes it, reading goes on after that
// step.
struct THeaderStep
{
    const QString *Label = nullptr;
    QString THeaderValues::*Field = nullptr;
    TStepResult (*Read)(TLines Lines, qsizetype &i, THeaderValues &V) = nullptr;
    int OrSkipTo = -1;
    bool Shared = false;

    TStepResult Run(TLines Lines, qsizetype &i, THeaderValues &V) const
    {
        if (Read)
            return Read(Lines, i, V);
        const QStringView line = Lines[size_t(i)];
        if (!Begins(line, *Label))
            return TStepResult::NotMine;
        V.*Field = Shared ? SharedKeyAfter(*Label, line) : KeyAfter(*Label, line);
        return TStepResult::Next;
    }
};

template <std::size_t N>
qsizetype ReadHeader(TLines Lines, THeaderValues &V, const THeaderStep (&steps)[N])
{
    const qsizetype size = qsizetype(Lines.size());
    if (size == 0)
        return TRakutenOrderMail::HEADER_EMPTY;
    std::size_t step = 0;
    for (qsizetype i = 0; i < size && step < N; ++i) {
        std::size_t current = step;
        TStepResult result = steps[current].Run(Lines, i, V);
        if (result == TStepResult::NotMine && steps[current].OrSkipTo >= 0) {
            current = static_cast<std::size_t>(steps[current].OrSkipTo);
            result = steps[current].Run(Lines, i, V);
        }
        switch (result) {
        case TStepResult::NotMine:
        case TStepResult::Stay: break;
        case TStepResult::Next: step = current + 1; break;
        case TStepResult::Done: return i;
        case TStepResult::Failed: return TRakutenOrderMail::HEADER_FAILED;
        }
    }
    return size - 1;
}

// The number after one of the labels; an empty number fails the header.
template <const QString *...Labels>
TStepResult ReadNumber(TLines Lines, qsizetype &i, THeaderValues &V)
{
    const QStringView line = Lines[size_t(i)];
    for (const QString *label : {Labels...}) {
        if (Begins(line, *label)) {
            V.Number = KnownText(V.Known, TKnownTexts::ktNumber, OrderText::Trimmed(line.sliced(label->size())));
            return V.Number.isEmpty() ? TStepResult::Failed : TStepResult::Next;
        }
    }
    return TStepResult::NotMine;
}

// The date after the label; a date that cannot be read fails the header.
template <const QString *Label>
TStepResult ReadDate(TLines Lines, qsizetype &i, THeaderValues &V)
{
    const QStringView line = Lines[size_t(i)];
    if (!Begins(line, *Label))
        return TStepResult::NotMine;
    // The trimmed text after the label, read in place.
    const QStringView text = OrderText::Trimmed(line.sliced(Label->size()));
    return OrderDateReader::TryReadDateTime(
               QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size()), V.Date)
               ? TStepResult::Next
               : TStepResult::Failed;
}

TStepResult ReadCustomer(TLines Lines, qsizetype &i, THeaderValues &V)
{
    const QStringView line = Lines[size_t(i)];
    if (!Begins(line, kCustomer))
        return TStepResult::NotMine;
    QStringView name, yomi;
    CustomerNameAfter(kCustomer, line, name, yomi);
    V.CustomerName = KnownText(V.Known, TKnownTexts::ktName, name);
    V.CustomerYomi = KnownText(V.Known, TKnownTexts::ktYomi, yomi);
    return TStepResult::Next;
}

// "〒post address" on one line.
TStepResult ReadPostAddress(TLines Lines, qsizetype &i, THeaderValues &V)
{
    const QStringView line = Lines[size_t(i)];
    // A line the split reads is a postal address line; one it does not read may be one still.
    QStringView post, address;
    if (OrderText::SplitPostAddressLine(line, post, address)) {
        V.CustomerPost = KnownText(V.Known, TKnownTexts::ktPost, post);
        V.CustomerAddress = KnownText(V.Known, TKnownTexts::ktAddress, address);
        return TStepResult::Next;
    }
    return OrderText::IsPostAddressLine(line) ? TStepResult::Next : TStepResult::NotMine;
}

TStepResult ReadTel(TLines Lines, qsizetype &i, THeaderValues &V)
{
    const QStringView line = Lines[size_t(i)];
    if (!Begins(line, kTel))
        return TStepResult::NotMine;
    V.CustomerTel = KnownText(V.Known, TKnownTexts::ktTel, OrderText::Trimmed(line.sliced(kTel.size())));
    return TStepResult::Next;
}

// The lines after the label up to the first line starting with a stop label, into Field.
template <const QString *Label, QString THeaderValues::*Field, const QString *...StopLabels>
TStepResult ReadLinesUpTo(TLines Lines, qsizetype &i, THeaderValues &V)
{
    if (!Begins(Lines[size_t(i)], *Label))
        return TStepResult::NotMine;
    qsizetype index = i + 1;
    // The remarks may be known; the delivery date is not (the order keeps it untrimmed).
    constexpr TKnownTexts::TKind kind =
        Field == &THeaderValues::Remarks ? TKnownTexts::ktRemarks : TKnownTexts::ktCount;
    V.*Field = KeyAfterLines(Lines, {StopLabels...}, index, V.Known, kind);
    i = index;
    return TStepResult::Next;
}

// The shop name ends the header.
TStepResult ReadShopName(TLines Lines, qsizetype &i, THeaderValues &V)
{
    const QStringView line = Lines[size_t(i)];
    if (!Begins(line, kShopName))
        return TStepResult::NotMine;
    V.ShopName = SharedKeyAfter(kShopName, line);
    return TStepResult::Done;
}

constexpr THeaderStep Plain(const QString &label, QString THeaderValues::*field)
{
    return {&label, field};
}
// A plain step for a value that recurs from mail to mail.
constexpr THeaderStep Recurring(const QString &label, QString THeaderValues::*field)
{
    return {.Label = &label, .Field = field, .Shared = true};
}

qsizetype HeaderRakuten(TLines Lines, THeaderValues &V)
{
    static const THeaderStep steps[] = {
        {.Read = ReadNumber<&kOrderNumber>},
        {.Read = ReadDate<&kOrderDate>},
        {.Read = ReadCustomer},
        {.Read = ReadPostAddress},
        {.Read = ReadTel},
        Recurring(kPayment, &THeaderValues::PaymentMethod),
        Recurring(kPointMethod, &THeaderValues::PointMethod),
        Recurring(kDelivery, &THeaderValues::DeliveryMethod),
        // The delivery date may be missing: the remarks are taken in its place.
        {.Read = ReadLinesUpTo<&kDeliveryDate, &THeaderValues::DeliveryDate, &kRemarks>, .OrSkipTo = 9},
        {.Read = ReadLinesUpTo<&kRemarks, &THeaderValues::Remarks, &kShopName>},
        {.Read = ReadShopName},
    };
    return ReadHeader(Lines, V, steps);
}

qsizetype HeaderRakutenCancel(TLines Lines, THeaderValues &V)
{
    static const THeaderStep steps[] = {
        {.Read = ReadNumber<&kOrderNumber, &kReceiptNumber>},
        {.Read = ReadDate<&kReceiptDate>},
        // Without an orderer block the payment method follows at once.
        {.Read = ReadCustomer, .OrSkipTo = 5},
        // "〒post" alone, the address on the next line.
        {.Read =
             [](TLines Lines, qsizetype &i, THeaderValues &V) {
                 const QString line = Lines[size_t(i)].toString();
                 if (!StringUtility::TUtility::IsMatchRegex(line, kPostMark))
                     return TStepResult::NotMine;
                 V.CustomerPost = Sys::Trim(GetRegexText(line, kPostAlone));
                 V.CustomerAddress = Sys::Trim(RegexText(At(Lines, i + 1), kAddressLine));
                 ++i;
                 return TStepResult::Next;
             }},
        {.Read =
             [](TLines Lines, qsizetype &i, THeaderValues &V) {
                 static const QRegularExpression tel(kTelAnywhere);
                 const QString line = Lines[size_t(i)].toString();
                 if (!tel.match(line).hasMatch())
                     return TStepResult::NotMine;
                 V.CustomerTel = Sys::Trim(GetRegexText(line, kTelAnywhere));
                 return TStepResult::Next;
             }},
        Recurring(kPayment, &THeaderValues::PaymentMethod),
        Recurring(kPointMethod, &THeaderValues::PointMethod),
        Recurring(kDelivery, &THeaderValues::DeliveryMethod),
        {.Read = ReadLinesUpTo<&kRemarks, &THeaderValues::Remarks, &kShopName, &kNotice>},
        // The notice ends the header without a shop name.
        {.Read =
             [](TLines Lines, qsizetype &i, THeaderValues &V) {
                 if (Begins(Lines[size_t(i)], kNotice))
                     return TStepResult::Done;
                 return ReadShopName(Lines, i, V);
             }},
    };
    return ReadHeader(Lines, V, steps);
}

qsizetype HeaderRakutenSubscription(TLines Lines, THeaderValues &V)
{
    static const THeaderStep steps[] = {
        {.Read = ReadNumber<&kApplicationNumber>},
        {.Read = ReadDate<&kApplicationDate>},
        // The release date on the line after its label.
        {.Read =
             [](TLines Lines, qsizetype &i, THeaderValues &V) {
                 if (!Begins(Lines[size_t(i)], kReleaseDate))
                     return TStepResult::NotMine;
                 if (!OrderDateReader::TryReadDateTime(TrimmedText(At(Lines, i + 1)), V.DateOfSale))
                     return TStepResult::Failed;
                 ++i;
                 return TStepResult::Next;
             }},
        {.Read = ReadCustomer},
        {.Read = ReadPostAddress},
        {.Read = ReadTel},
        Recurring(kPayment, &THeaderValues::PaymentMethod),
        // Point-use lines, each read in turn, until the delivery method.
        {.Read =
             [](TLines Lines, qsizetype &i, THeaderValues &V) {
                 const QStringView line = Lines[size_t(i)];
                 if (Begins(line, kPointMethod)) {
                     V.PointMethod = SharedKeyAfter(kPointMethod, line);
                     return TStepResult::Stay;
                 }
                 if (!Begins(line, kDelivery))
                     return TStepResult::NotMine;
                 V.DeliveryMethod = SharedKeyAfter(kDelivery, line);
                 return TStepResult::Next;
             }},
        {.Read = ReadLinesUpTo<&kDeliveryDate, &THeaderValues::DeliveryDate, &kRemarks>, .OrSkipTo = 9},
        {.Read = ReadLinesUpTo<&kRemarks, &THeaderValues::Remarks, &kShopName>},
        {.Read = ReadShopName},
    };
    return ReadHeader(Lines, V, steps);
}

} // namespace

qsizetype TRakutenOrderMail::ParseMailHeaderRakuten(const QStringList &Lines, THeaderValues &V)
{
    return HeaderRakuten(LinesOf(ViewsOf(Lines)), V);
}

qsizetype TRakutenOrderMail::ParseMailHeaderRakutenCancel(const QStringList &Lines, THeaderValues &V)
{
    return HeaderRakutenCancel(LinesOf(ViewsOf(Lines)), V);
}

qsizetype TRakutenOrderMail::ParseMailheaderRakutenSubscription(const QStringList &Lines, THeaderValues &V)
{
    return HeaderRakutenSubscription(LinesOf(ViewsOf(Lines)), V);
}

// ---- recipients and products ----

namespace {

// ParseOrderItemChoice on a view.
TRakutenOrderItemChoice ItemChoice(QStringView Line)
{
    const qsizetype colon = OrderText::IndexOfUnit(Line, u':');
    if (colon < 0)
        return TRakutenOrderItemChoice(QString(), Recurring(Line));
    return TRakutenOrderItemChoice(Recurring(Line.first(colon)), Recurring(Line.sliced(colon + 1)));
}

// The usual price line, "価格  " amount "(円) x " amount "(個) = " amount up to the end or a
// bracket (full-width marks and signs for a cancellation), read in one pass; false for any other.
// Each sign is the first of its kind in such a line, and each amount ends at the bracket after it.
bool UsualItemPrice(QStringView Line, bool Cancel, TRakutenOrderMail::TPrice &Price)
{
    static constexpr QStringView kOrderMarks[2] = {u"(円) x ", u"(個) = "};
    static constexpr QStringView kCancelMarks[2] = {u"（円） × ", u"（個） ＝ "};
    if (!Begins(Line, kPriceStart))
        return false;
    const QStringView *const marks = Cancel ? kCancelMarks : kOrderMarks;
    TRakutenOrderMail::TPrice price;
    qsizetype i = kPriceStart.size();
    price.Price = CommaRun(Line, i);
    if (!OrderText::UnitsAt(Line, i, marks[0]))
        return false;
    i += marks[0].size();
    price.Quantity = CommaRun(Line, i);
    if (!OrderText::UnitsAt(Line, i, marks[1]))
        return false;
    i += marks[1].size();
    price.Total = CommaRun(Line, i);
    if (i < Line.size() && Line[i] != (Cancel ? u'（' : u'('))
        return false;
    Price = price;
    return true;
}

// ParseOrderItemPrice on a view: the amounts after the price label, the times sign and the equals
// sign, each up to the next opening bracket (from the line's start for a sign the line lacks).
TRakutenOrderMail::TPrice ItemPrice(QStringView Line, TOrderType Kind)
{
    const bool cancel = Kind == TOrderType::mtRakutenCancel;
    if (TRakutenOrderMail::TPrice usual; UsualItemPrice(Line, cancel, usual))
        return usual;
    const char16_t open = cancel ? u'（' : u'(';
    const char16_t *text = Line.utf16();
    const qsizetype size = Line.size();
    auto amountAfter = [&](QStringView Sign) {
        const qsizetype at = Find(Line, Sign);
        const qsizetype begin = at < 0 ? 0 : at + Sign.size();
        qsizetype end = begin;
        while (end < size && text[end] != open)
            ++end;
        return CommaNumber(QStringView(text + begin, end - begin));
    };
    TRakutenOrderMail::TPrice price;
    price.Price = amountAfter(kPriceStart);
    price.Quantity = amountAfter(cancel ? QStringView(u"× ") : QStringView(u" x "));
    price.Total = amountAfter(cancel ? QStringView(u"＝ ") : QStringView(u" = "));
    return price;
}

// ParseWrappingItemLine on views.
std::optional<TRakutenOrderItemWrapping> WrappingItem(QStringView Line1, QStringView Line2)
{
    QStringView classification, name;
    QStringView amounts[3];
    if (!OrderText::MatchWrappingName(Line1, classification, name) || !OrderText::MatchWrappingPrice(Line2, amounts))
        return std::nullopt;
    return TRakutenOrderItemWrapping(Recurring(classification), Recurring(name), CommaNumber(amounts[0]),
                                     CommaNumber(amounts[1]), CommaNumber(amounts[2]));
}

// A product name split as the record splits it; Valid is false for a name only the pattern
// engine reads.
struct TItemName
{
    QString Name;
    QString Code;
    QString NameWithoutCode;
    bool Valid = false;
};

TItemName SplitItemName(const QString &Name)
{
    QStringView code;
    if (!TRakutenOrderItem::ItemCodeView(Name, code))
        return {};
    if (code.isEmpty())
        return {Name, code.toString(), Name, true};
    return {Name, code.toString(), Name.first(qMax<qsizetype>(0, Name.size() - code.size() - 2)), true};
}

// A product line added to the recipient, with its name, code and name without the code shared
// when the name recurs.
TRakutenOrderItem &NewItem(TRakutenOrderCustomer &Customer, QStringView Name, const TRakutenOrderMail::TPrice &Price,
                           const QString &Points)
{
    TItemName name;
    if (!Name.isEmpty() && Name.size() <= TRecurringTexts<TItemName>::kMaxLength)
        name = ThreadTable<TItemName>().Get(Name, SplitItemName);
    if (!name.Valid)
        return Customer.EmplaceOrderItem(Name.toString(), Price.Price, Price.Quantity, Price.Total, Points);
    return Customer.EmplaceOrderItem(name.Name, name.Code, name.NameWithoutCode, Price.Price, Price.Quantity,
                                     Price.Total, Points);
}

// The points line's value without commas (RemoveComma(KeyAfter(kPoints, Line))).
QString PointsOf(QStringView Line)
{
    const QStringView text = OrderText::Trimmed(Line.sliced(kPoints.size()));
    if (OrderText::IndexOfUnit(text, u',') >= 0)
        return TRakutenOrderMail::RemoveComma(text.toString());
    return Recurring(text);
}

// Adds the product line of the lines to the recipient.
void AddOrderItem(TLines Lines, TOrderType Kind, TRakutenOrderCustomer &Customer)
{
    const qsizetype size = qsizetype(Lines.size());
    // The choices run from the second line to the price line.
    qsizetype i = 1;
    while (i < size && !Begins(Lines[size_t(i)], kPriceLine))
        ++i;
    const qsizetype priceLine = i;

    TRakutenOrderMail::TPrice price;
    QString points;
    if (i < size) {
        price = ItemPrice(Lines[size_t(i)], Kind);
        if (Begins(At(Lines, i + 1), kPoints)) {
            points = PointsOf(Lines[size_t(i + 1)]);
            ++i;
        }
    }
    TRakutenOrderItem &item = NewItem(Customer, At(Lines, 0), price, points);
    if (priceLine > 1) {
        item.ReserveItemChoices(priceLine - 1);
        for (qsizetype k = 1; k < priceLine; ++k)
            item.AddItemChoice(ItemChoice(Lines[size_t(k)]));
    }
    if (priceLine < size) {
        while (i + 3 < size && SameText(Lines[size_t(i + 1)], kWrapping)) {
            auto wrapping = WrappingItem(Lines[size_t(i + 2)], Lines[size_t(i + 3)]);
            if (!wrapping)
                break;
            item.AddWrappingItem(std::move(*wrapping));
            i += 3;
        }
    }
}

// A recipient's text: the orderer's own string when it is the same text, else a known one's.
QString RecipientText(QStringView Text, const QString *Orderer, const TKnownTexts *Known, TKnownTexts::TKind Kind)
{
    if (OrderText::SharesString(Text, Orderer))
        return *Orderer;
    return KnownText(Known, Kind, Text);
}

// Adds the recipient of a block; Orderer, when given, lends its strings to the recipient's equal
// texts.
void AddCustomer(TLines Lines, TOrderType Kind, const THeaderValues *Orderer, TRakutenOrderCustomers &Customers)
{
    const qsizetype size = qsizetype(Lines.size());
    qsizetype label = 0;
    while (label < size && !Begins(Lines[size_t(label)], kRecipient))
        ++label;
    // The products begin at the first "[商品]" after the label; a block cut short reads its
    // missing fixed lines as empty and never takes the products' lines for them.
    qsizetype products = label < size ? label + 1 : 0;
    while (products < size && !SameText(Lines[size_t(products)], kProducts))
        ++products;
    auto fixed = [&](qsizetype Index) -> QStringView { return Index < products ? At(Lines, Index) : QStringView(); };
    auto orderer = [Orderer](QString THeaderValues::*Field) { return Orderer ? &(Orderer->*Field) : nullptr; };
    const TKnownTexts *const known = Orderer ? Orderer->Known : nullptr;

    QString name, yomi, post, address, tel, gift;
    if (label < size) {
        QStringView nameText, yomiText;
        CustomerNameAfter(kRecipient, Lines[size_t(label)], nameText, yomiText);
        name = RecipientText(nameText, orderer(&THeaderValues::CustomerName), known, TKnownTexts::ktReceiverName);
        yomi = RecipientText(yomiText, orderer(&THeaderValues::CustomerYomi), known, TKnownTexts::ktReceiverYomi);
        qsizetype i = label + 1;
        if (Kind == TOrderType::mtRakutenCancel) {
            post = Sys::Trim(RegexText(fixed(i), kPostAlone));
            address = TrimmedText(fixed(i + 1));
            i += 2;
        } else {
            QStringView postText, addressText;
            if (OrderText::SplitPostAddressLine(fixed(i), postText, addressText)) { // "^ +〒([0-9\-]+) (.+)$"
                post =
                    RecipientText(postText, orderer(&THeaderValues::CustomerPost), known, TKnownTexts::ktReceiverPost);
                address = RecipientText(addressText, orderer(&THeaderValues::CustomerAddress), known,
                                        TKnownTexts::ktReceiverAddress);
            }
            i += 1;
        }
        QStringView telText;
        if (OrderText::MatchTelLine(fixed(i), telText)) // "^ +\(TEL\)(.*)"
            tel = RecipientText(OrderText::Trimmed(telText), orderer(&THeaderValues::CustomerTel), known,
                                TKnownTexts::ktReceiverTel);
        if (Begins(fixed(i + 1), kGift))
            gift = SharedKeyAfter(kGift, fixed(i + 1));
    }
    TRakutenOrderCustomer &customer = Customers.Emplace(name, yomi, post, address, tel, gift);

    // The product runs between separators.
    qsizetype runs = 1;
    for (qsizetype i = products + 1; i < size; ++i)
        runs += SameText(Lines[size_t(i)], kSeparator);
    customer.ReserveOrderItems(runs);
    qsizetype run = products + 1;
    auto closeRun = [&](qsizetype End) {
        if (End > run) {
            const TLines lines = Lines.subspan(size_t(run), size_t(End - run));
            if (!IsBlank(lines))
                AddOrderItem(lines, Kind, customer);
        }
    };
    for (qsizetype i = products + 1; i < size; ++i) {
        if (SameText(Lines[size_t(i)], kSeparator)) {
            closeRun(i);
            run = i + 1;
        }
    }
    closeRun(size);
}

// Adds the recipient blocks: each begins at a separator followed by a recipient label (the
// separator itself belongs to neither block).
void AddCustomers(TLines Lines, TOrderType Kind, const THeaderValues *Orderer, TRakutenOrderCustomers &Customers)
{
    QVarLengthArray<TLines, 8> blocks;
    const qsizetype size = qsizetype(Lines.size());
    qsizetype begin = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!SameText(Lines[size_t(i)], kSeparator)) {
            end = i + 1;
            continue;
        }
        if (i + 1 >= size)
            break; // a separator as the last line is dropped
        ++i;
        if (Begins(Lines[size_t(i)], kRecipient)) {
            if (end > begin)
                blocks.append(Lines.subspan(size_t(begin), size_t(end - begin)));
            begin = i;
        }
        end = i + 1;
    }
    if (end > begin)
        blocks.append(Lines.subspan(size_t(begin), size_t(end - begin)));
    Customers.Reserve(Customers.Count() + blocks.size());
    for (const TLines block : blocks)
        AddCustomer(block, Kind, Orderer, Customers);
}

} // namespace

std::vector<std::unique_ptr<TRakutenOrderCustomer>> TRakutenOrderMail::ParseCustomerLines(const QStringList &Lines,
                                                                                          TOrderType Kind)
{
    TRakutenOrderCustomers customers;
    AddCustomers(LinesOf(ViewsOf(Lines)), Kind, nullptr, customers);
    std::vector<std::unique_ptr<TRakutenOrderCustomer>> result;
    result.reserve(size_t(customers.Count()));
    for (const TRakutenOrderCustomer &customer : customers)
        result.push_back(std::make_unique<TRakutenOrderCustomer>(customer));
    return result;
}

std::unique_ptr<TRakutenOrderCustomer> TRakutenOrderMail::ParseCustomerLine(const QStringList &Lines, TOrderType Kind)
{
    TRakutenOrderCustomers customers;
    AddCustomer(LinesOf(ViewsOf(Lines)), Kind, nullptr, customers);
    return std::make_unique<TRakutenOrderCustomer>(std::move(customers[0]));
}

std::unique_ptr<TRakutenOrderItem> TRakutenOrderMail::ParseOrderItem(const QStringList &Lines, TOrderType Kind)
{
    TRakutenOrderCustomer customer;
    AddOrderItem(LinesOf(ViewsOf(Lines)), Kind, customer);
    return std::make_unique<TRakutenOrderItem>(customer.OrderItems()[0]);
}

std::unique_ptr<TRakutenOrderItemChoice> TRakutenOrderMail::ParseOrderItemChoice(const QString &Line)
{
    return std::make_unique<TRakutenOrderItemChoice>(ItemChoice(Line));
}

TRakutenOrderMail::TPrice TRakutenOrderMail::ParseOrderItemPrice(const QString &Line, TOrderType Kind)
{
    return ItemPrice(Line, Kind);
}

std::unique_ptr<TRakutenOrderItemWrapping> TRakutenOrderMail::ParseWrappingItemLine(const QString &Line1,
                                                                                    const QString &Line2)
{
    auto wrapping = WrappingItem(Line1, Line2);
    return wrapping ? std::make_unique<TRakutenOrderItemWrapping>(std::move(*wrapping)) : nullptr;
}

// ---- footer ----

namespace {

int AmountOf(QStringView Key, QStringView YenMark, QStringView Line)
{
    const QStringView rest = OrderText::Trimmed(Line.sliced(qMin(Key.size(), Line.size())));
    const qsizetype mark = Find(rest, YenMark);
    return mark < 0 ? 0 : CommaNumber(rest.first(mark));
}

bool FooterValue(QStringView Line, QStringView Key, int &Value)
{
    if (Key.isEmpty() ? !OrderText::StartsWith(Line, Key) : !Begins(Line, Key))
        return false;
    // Blanks, digits and commas, then "(円)": that mark is the first one behind the key (and the
    // text behind the key is what is read when one lies within it).
    qsizetype begin = Key.size();
    while (begin < Line.size() && Line[begin].unicode() <= u' ')
        ++begin;
    qsizetype end = begin;
    const int amount = CommaRun(Line, end);
    if (YenMarkAt(Line, end)) {
        Value = amount;
        return true;
    }
    // The mark is "(円)", else "（円）"; none reads as 0.
    QStringView mark = kYen;
    qsizetype at = Find(Line, kYen);
    if (at < 0) {
        mark = kYenWide;
        at = Find(Line, kYenWide);
        if (at < 0) {
            Value = 0;
            return true;
        }
    }
    // A mark found behind the key is the first one behind it too: the amount is the text between
    // without its leading blanks (the line's trimmed end lies behind the mark).
    if (at < Key.size()) {
        Value = AmountOf(Key, mark, Line);
        return true;
    }
    begin = Key.size();
    while (begin < at && Line[begin].unicode() <= u' ')
        ++begin;
    Value = CommaNumber(Line.sliced(begin, at - begin));
    return true;
}

bool TaxShippingCost(QStringView Line, int &Tax, int &ShippingCost)
{
    Tax = 0;
    ShippingCost = 0;
    if (!OrderText::StartsWith(Line, kTaxTotal))
        return false;
    auto number = [](const QString &Text) {
        QString digits = Text;
        digits.remove(QLatin1Char(','));
        return ToInt(digits);
    };
    const QString line = Line.toString();
    if (line.contains(QStringLiteral("送料計"))) {
        const QStringList groups =
            GetRegexTextList(line, QStringLiteral("税額計 +([\\d,]+)（円） +送料計 +([\\d,]+)（円）"));
        if (groups.size() == 2) {
            Tax = number(groups.at(0));
            ShippingCost = number(groups.at(1));
        }
    } else {
        const QStringList groups = GetRegexTextList(line, QStringLiteral("税額計 +([0-9,]+)（円）"));
        if (groups.size() == 1)
            Tax = number(groups.at(0));
    }
    return true;
}

} // namespace

int TRakutenOrderMail::ParseAmount(const QString &Key, const QString &YenMark, const QString &Line)
{
    return AmountOf(Key, YenMark, Line);
}

bool TRakutenOrderMail::ParseFooter(const QString &Line, const QString &Key, int &Value)
{
    return FooterValue(Line, Key, Value);
}

bool TRakutenOrderMail::ParseTaxShippingCost(const QString &Line, int &Tax, int &ShippingCost)
{
    return TaxShippingCost(Line, Tax, ShippingCost);
}

// ---- mobile cancellation notice ----

namespace {

std::unique_ptr<TRakutenOrderMail> MobileCancelMail(const QString &ToText, TLines Lines)
{
    QString number, shopName;
    QStringList products;
    bool shopRead = false;
    int step = 0;
    for (const QStringView line : Lines) {
        if (step == 0) {
            if (OrderText::StartsWith(line, kMobileNumber)) {
                number = KeyAfter(kMobileNumber, line);
                step = 1;
            }
        } else if (step == 1) {
            if (line == kMobileProducts)
                step = 2;
        } else if (OrderText::StartsWith(line, kMobileShop)) {
            shopName = KeyAfter(kMobileShop, line);
            shopRead = true;
            break;
        } else if (!OrderText::Trimmed(line).isEmpty()) {
            products.append(line.toString());
        }
    }
    if (number.isEmpty())
        return nullptr;
    THeaderValues values;
    values.Number = number;
    values.ShopName = shopName;
    auto mail = NewMail(values, ToText, 0, 0, 0, 0, 0, 0);
    mail->SetOrderType(TOrderType::mtRakutenCancel);
    if (shopRead && !products.isEmpty()) {
        TRakutenOrderCustomer customer{QString(), QString(), QString(), QString(), QString(), QString()};
        customer.ReserveOrderItems(products.size());
        for (const QString &product : products)
            customer.AddOrderItem(TRakutenOrderItem(product, 0, 0, 0, QString()));
        mail->AddOrderCustomer(std::move(customer));
    }
    return mail;
}

} // namespace

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMobileCancelMail(const QString &ToText,
                                                                            const QStringList &Lines)
{
    return MobileCancelMail(ToText, LinesOf(ViewsOf(Lines)));
}

// ---- the body parser ----

namespace {

// The header of a mail of Kind read into V: the index of its last line, or HEADER_FAILED.
inline qsizetype ReadHeader(TLines BodyLines, TOrderType Kind, THeaderValues &V)
{
    switch (Kind) {
    case TOrderType::mtRakutenCancel: return HeaderRakutenCancel(BodyLines, V);
    case TOrderType::mtRakutenSubscription: return HeaderRakutenSubscription(BodyLines, V);
    default: return HeaderRakuten(BodyLines, V);
    }
}

// The amounts of a mail's footer.
struct TFooterAmounts
{
    int Subtotal = 0, Tax = 0, ShippingCost = 0, DeliveryCost = 0, PointUse = 0, Total = 0;
};

// One footer line read into A; true when it is the total line.
inline bool ReadFooterLine(QStringView Line, bool Cancel, TFooterAmounts &A)
{
    int value = 0;
    // A key is looked for only in a line that begins with its first unit.
    const char16_t first = Line.isEmpty() ? u'\0' : Line.utf16()[0];
    auto footer = [&](const QString &Key) { return first == Key.front().unicode() && FooterValue(Line, Key, value); };
    if (footer(kSubtotal)) {
        A.Subtotal = value;
        return false;
    }
    if ((first == kTax.front().unicode() && Begins(Line, kTax)) ||
        (first == kShipping.front().unicode() && Begins(Line, kShipping)) ||
        (first == kTaxTotal.front().unicode() && Begins(Line, kTaxTotal))) {
        if (Cancel) {
            if (TaxShippingCost(Line, A.Tax, A.ShippingCost))
                return false;
        } else if (footer(kTax)) {
            A.Tax = value;
            return false;
        } else if (footer(kShipping)) {
            A.ShippingCost = value;
            return false;
        }
    }
    if (footer(kDeliveryCost)) {
        A.DeliveryCost = value;
        return false;
    }
    if (footer(kPointUse)) {
        A.PointUse = value;
        return false;
    }
    if (footer(kTotal)) {
        A.Total = value;
        return true;
    }
    return false;
}

inline std::unique_ptr<TRakutenOrderMail> FinishMail(THeaderValues &V, const QString &ToText, TOrderType Kind,
                                                     TRakutenOrderCustomers &Customers, const TFooterAmounts &A)
{
    return FinishMail(V, ToText, Kind, Customers, A.Subtotal, A.Tax, A.ShippingCost, A.DeliveryCost, A.PointUse,
                      A.Total);
}

// A mail whose body ends before its products: a mobile cancel mail, or the header values alone.
std::unique_ptr<TRakutenOrderMail> MailWithoutProducts(THeaderValues &V, const QString &ToText, TLines BodyLines,
                                                       TOrderType Kind)
{
    if (V.Number.isEmpty())
        return MobileCancelMail(ToText, BodyLines);
    if (V.ShopName.isEmpty())
        V.ShopName = FallbackShopName(BodyLines);
    auto mail = NewMail(V, ToText, 0, 0, 0, 0, 0, 0);
    mail->SetOrderType(Kind);
    return mail;
}

std::unique_ptr<TRakutenOrderMail> ParseBody(const QString &ToText, TLines BodyLines, TOrderType Kind,
                                             const TRakutenOrderMail::TKnownTexts *Known)
{
    if (Kind != TOrderType::mtRakuten && Kind != TOrderType::mtRakutenCancel &&
        Kind != TOrderType::mtRakutenSubscription)
        return nullptr;

    THeaderValues v;
    v.Known = Known;
    const qsizetype index = ReadHeader(BodyLines, Kind, v);
    if (index == TRakutenOrderMail::HEADER_FAILED)
        return nullptr;

    enum { BeforeProducts, InProducts, Footer, TotalRead } state = BeforeProducts;
    qsizetype section = 0; // the first line of the products
    TRakutenOrderCustomers customers;
    TFooterAmounts amounts;
    const bool cancel = Kind == TOrderType::mtRakutenCancel;

    const qsizetype size = qsizetype(BodyLines.size());
    for (qsizetype i = index + 1; i < size; ++i) {
        const QStringView line = BodyLines[size_t(i)];
        switch (state) {
        case BeforeProducts:
            if (Begins(line, kProductsStart)) {
                section = i + 1;
                state = InProducts;
            }
            break;
        case InProducts:
            if (line.size() >= kProductsEnd.size() && Begins(line, kProductsEnd)) {
                AddCustomers(BodyLines.subspan(size_t(section), size_t(i - section)), Kind, &v, customers);
                state = Footer;
            }
            break;
        case Footer:
            if (ReadFooterLine(line, cancel, amounts))
                state = TotalRead;
            break;
        case TotalRead: return FinishMail(v, ToText, Kind, customers, amounts);
        }
    }

    // A mail that ends on its total line is complete; one that ends before it is not.
    if (state == TotalRead)
        return FinishMail(v, ToText, Kind, customers, amounts);
    if (state == Footer)
        return nullptr;
    return MailWithoutProducts(v, ToText, BodyLines, Kind);
}

} // namespace

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMail(const QString &ToText, const QStringList &BodyLines,
                                                                TOrderType Kind)
{
    return ParseBody(ToText, LinesOf(ViewsOf(BodyLines)), Kind);
}

} // namespace Mall::Rakuten
