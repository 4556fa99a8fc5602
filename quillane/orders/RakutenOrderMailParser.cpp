// The export's order-mail parser: order confirmations, cancellations (also the short mobile
// notice) and reservation applications, read from their decoded body lines.

#include "quillane/mail/EMLMail.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/orders/OrderDateReader.h"
#include "quillane/orders/OrderText.h"
#include "quillane/orders/RakutenOrderMail.h"
#include "shared/FileUtils.h"
#include "shared/MailUtils.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <QRegularExpression>

#include <span>

namespace Mall::Rakuten {

using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;
using StringUtility::TUtility::GetRegexText;
using StringUtility::TUtility::GetRegexTextList;

namespace {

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
using TLines = std::span<const QString>;

TLines LinesOf(const QStringList &Lines)
{
    return TLines(Lines.constData(), size_t(Lines.size()));
}

// A line of the list; empty past either end.
const QString &At(TLines Lines, qsizetype Index)
{
    static const QString empty;
    return Index >= 0 && Index < qsizetype(Lines.size()) ? Lines[size_t(Index)] : empty;
}

QString At(const QStringList &Lines, qsizetype Index)
{
    return Index >= 0 && Index < Lines.size() ? Lines.at(Index) : QString();
}

int ToInt(const QString &Text)
{
    return Sys::StrToIntDef(Text, 0);
}

// ToInt(RemoveComma(Text)), without a copy for plain digits and commas.
int CommaNumber(QStringView Text)
{
    int value = 0;
    int digits = 0;
    for (const QChar c : Text) {
        if (OrderText::IsAsciiDigit(c)) {
            if (++digits > 9)
                return ToInt(TRakutenOrderMail::RemoveComma(Text.toString()));
            value = value * 10 + (c.unicode() - u'0');
        } else if (c != u',') {
            return ToInt(TRakutenOrderMail::RemoveComma(Text.toString()));
        }
    }
    return digits > 0 ? value : ToInt(TRakutenOrderMail::RemoveComma(Text.toString()));
}

bool IsBlank(TLines Lines)
{
    for (const QString &line : Lines)
        if (!OrderText::Trimmed(line).isEmpty())
            return false;
    return true;
}

QString FallbackShopName(const QStringList &Lines)
{
    for (const QString &line : Lines)
        if (OrderText::StartsWith(line, kShopFallback))
            return TRakutenOrderMail::GetKeyAfterValue(kShopFallback, line);
    return QString();
}

std::unique_ptr<TRakutenOrderMail> NewMail(const TRakutenOrderMail::THeaderValues &V, const QString &ToText,
                                           int Subtotal, int Tax, int ShippingCost, int DeliveryCost, int PointUse,
                                           int Total)
{
    return std::make_unique<TRakutenOrderMail>(V.Date, V.Number, V.CustomerName, V.CustomerYomi, V.CustomerPost,
                                               V.CustomerAddress, V.CustomerTel, ToText, V.PaymentMethod,
                                               V.PointMethod, V.DeliveryMethod, V.DeliveryDate, V.Remarks,
                                               V.ShopName, Subtotal, Tax, ShippingCost, DeliveryCost, PointUse, Total);
}

std::unique_ptr<TRakutenOrderMail> FinishMail(const TRakutenOrderMail::THeaderValues &V, const QString &ToText,
                                              TOrderType Kind,
                                              std::vector<std::unique_ptr<TRakutenOrderCustomer>> &Customers,
                                              int Subtotal, int Tax, int ShippingCost, int DeliveryCost, int PointUse,
                                              int Total)
{
    if (V.Number.isEmpty() || Customers.empty())
        return nullptr;
    auto mail = NewMail(V, ToText, Subtotal, Tax, ShippingCost, DeliveryCost, PointUse, Total);
    mail->SetOrderType(Kind);
    if (Kind == TOrderType::mtRakutenSubscription)
        mail->SetDateOfSale(V.DateOfSale);
    for (auto &customer : Customers)
        mail->AddOrderCustomer(std::move(customer));
    return mail;
}

} // namespace

// ---- text helpers ----

QString TRakutenOrderMail::GetKeyAfterValue(const QString &Label, const QString &Line)
{
    if (!OrderText::StartsWith(Line, Label))
        return QString();
    return OrderText::TrimmedFrom(Line, Label.size());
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
    QStringView post, address;
    if (!OrderText::SplitPostAddressLine(Line, post, address)) // "^ +〒([0-9\-]+) (.+)$"
        return;
    Post = post.toString();
    Address = address.toString();
}

void TRakutenOrderMail::ParseCustomerName(const QString &Text, QString &Name, QString &Yomi)
{
    if (Text.endsWith(QStringLiteral(") 様"))) {
        const qsizetype open = Text.lastIndexOf(QLatin1Char('('));
        if (open >= 0) {
            const qsizetype close = Text.indexOf(QLatin1Char(')'), open + 1);
            Yomi = Sys::Trim(Text.mid(open + 1, close - open - 1));
            Name = Sys::Trim(Text.left(open));
            return;
        }
    }
    const qsizetype honorific = Text.indexOf(QStringLiteral("様"));
    Name = honorific < 0 ? QString() : Sys::Trim(Text.left(honorific));
    Yomi.clear();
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

namespace {

// SplitText on views.
QStringView SplitView(QStringView Text, QStringView Start, QStringView Last)
{
    QStringView rest = Text;
    const qsizetype start = Text.indexOf(Start);
    if (start >= 0)
        rest = Text.sliced(start + Start.size());
    const qsizetype last = rest.indexOf(Last);
    return last < 0 ? rest : rest.first(last);
}

} // namespace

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

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMail(const TMail &Mail)
{
    const int kind = GetOrderTypeFromSubject(Mail.GetHeaderValues(QStringLiteral("SUBJECT:")).value(0));
    if (kind < 0)
        return nullptr;
    QStringList addresses;
    if (const auto list = Mail.GetAddressList(QStringLiteral("To:")))
        for (const TEMailAddressItem &item : *list)
            if (!item.GetAddress().isEmpty())
                addresses.append(item.GetAddress());
    return ParseMail(addresses.join(QStringLiteral(", ")),
                     StringUtility::TMailUtils::ToBodyStringArray(Mail.GetBodyLines()),
                     TOrderTypeUtils::ToOrderType(kind));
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

enum class TStepResult {
    NotMine, // the line is not this step's: wait on
    Stay,    // read, and this step reads further lines of its kind
    Next,    // read: the next step waits
    Done,    // the header is complete; its last line is the current one
    Failed,  // the header cannot give a mail
};

// One step of a header: the line it waits for and what it reads from it. A plain step reads the
// value after Label into Field; any other step has its own Read, which may take further lines by
// moving the index. A step that does not take a line lets step OrSkipTo try it; when that one
// takes it, reading goes on after that step.
struct THeaderStep
{
    const QString *Label = nullptr;
    QString THeaderValues::*Field = nullptr;
    TStepResult (*Read)(const QStringList &Lines, qsizetype &i, THeaderValues &V) = nullptr;
    int OrSkipTo = -1;

    TStepResult Run(const QStringList &Lines, qsizetype &i, THeaderValues &V) const
    {
        if (Read)
            return Read(Lines, i, V);
        if (!OrderText::StartsWith(Lines.at(i), *Label))
            return TStepResult::NotMine;
        V.*Field = TRakutenOrderMail::GetKeyAfterValue(*Label, Lines.at(i));
        return TStepResult::Next;
    }
};

template <std::size_t N>
qsizetype ReadHeader(const QStringList &Lines, THeaderValues &V, const THeaderStep (&steps)[N])
{
    if (Lines.isEmpty())
        return TRakutenOrderMail::HEADER_EMPTY;
    std::size_t step = 0;
    for (qsizetype i = 0; i < Lines.size() && step < N; ++i) {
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
    return Lines.size() - 1;
}

// The number after one of the labels; an empty number fails the header.
template <const QString *...Labels>
TStepResult ReadNumber(const QStringList &Lines, qsizetype &i, THeaderValues &V)
{
    for (const QString *label : {Labels...}) {
        if (OrderText::StartsWith(Lines.at(i), *label)) {
            V.Number = TRakutenOrderMail::GetKeyAfterValue(*label, Lines.at(i));
            return V.Number.isEmpty() ? TStepResult::Failed : TStepResult::Next;
        }
    }
    return TStepResult::NotMine;
}

// The date after the label; a date that cannot be read fails the header.
template <const QString *Label>
TStepResult ReadDate(const QStringList &Lines, qsizetype &i, THeaderValues &V)
{
    if (!OrderText::StartsWith(Lines.at(i), *Label))
        return TStepResult::NotMine;
    return TRakutenOrderMail::ParseDate(TRakutenOrderMail::GetKeyAfterValue(*Label, Lines.at(i)), V.Date)
               ? TStepResult::Next
               : TStepResult::Failed;
}

TStepResult ReadCustomer(const QStringList &Lines, qsizetype &i, THeaderValues &V)
{
    if (!OrderText::StartsWith(Lines.at(i), kCustomer))
        return TStepResult::NotMine;
    TRakutenOrderMail::ParseCustomerName(TRakutenOrderMail::GetKeyAfterValue(kCustomer, Lines.at(i)), V.CustomerName,
                                         V.CustomerYomi);
    return TStepResult::Next;
}

// "〒post address" on one line.
TStepResult ReadPostAddress(const QStringList &Lines, qsizetype &i, THeaderValues &V)
{
    if (!TRakutenOrderMail::IsPostAddressLine(Lines.at(i)))
        return TStepResult::NotMine;
    TRakutenOrderMail::GetAddressValue(Lines.at(i), V.CustomerPost, V.CustomerAddress);
    return TStepResult::Next;
}

// The lines after the label up to the first line starting with a stop label, into Field.
template <const QString *Label, QString THeaderValues::*Field, const QString *...StopLabels>
TStepResult ReadLinesUpTo(const QStringList &Lines, qsizetype &i, THeaderValues &V)
{
    if (!OrderText::StartsWith(Lines.at(i), *Label))
        return TStepResult::NotMine;
    qsizetype index = i + 1;
    V.*Field = TRakutenOrderMail::GetKeyAfterLines(Lines, {*StopLabels...}, true, index);
    i = index;
    return TStepResult::Next;
}

// The shop name ends the header.
TStepResult ReadShopName(const QStringList &Lines, qsizetype &i, THeaderValues &V)
{
    if (!OrderText::StartsWith(Lines.at(i), kShopName))
        return TStepResult::NotMine;
    V.ShopName = TRakutenOrderMail::GetKeyAfterValue(kShopName, Lines.at(i));
    return TStepResult::Done;
}

constexpr THeaderStep Plain(const QString &label, QString THeaderValues::*field) { return {&label, field}; }

} // namespace

qsizetype TRakutenOrderMail::ParseMailHeaderRakuten(const QStringList &Lines, THeaderValues &V)
{
    static const THeaderStep steps[] = {
        {.Read = ReadNumber<&kOrderNumber>},
        {.Read = ReadDate<&kOrderDate>},
        {.Read = ReadCustomer},
        {.Read = ReadPostAddress},
        Plain(kTel, &THeaderValues::CustomerTel),
        Plain(kPayment, &THeaderValues::PaymentMethod),
        Plain(kPointMethod, &THeaderValues::PointMethod),
        Plain(kDelivery, &THeaderValues::DeliveryMethod),
        // The delivery date may be missing: the remarks are taken in its place.
        {.Read = ReadLinesUpTo<&kDeliveryDate, &THeaderValues::DeliveryDate, &kRemarks>, .OrSkipTo = 9},
        {.Read = ReadLinesUpTo<&kRemarks, &THeaderValues::Remarks, &kShopName>},
        {.Read = ReadShopName},
    };
    return ReadHeader(Lines, V, steps);
}

qsizetype TRakutenOrderMail::ParseMailHeaderRakutenCancel(const QStringList &Lines, THeaderValues &V)
{
    static const THeaderStep steps[] = {
        {.Read = ReadNumber<&kOrderNumber, &kReceiptNumber>},
        {.Read = ReadDate<&kReceiptDate>},
        // Without an orderer block the payment method follows at once.
        {.Read = ReadCustomer, .OrSkipTo = 5},
        // "〒post" alone, the address on the next line.
        {.Read =
             [](const QStringList &Lines, qsizetype &i, THeaderValues &V) {
                 if (!StringUtility::TUtility::IsMatchRegex(Lines.at(i), kPostMark))
                     return TStepResult::NotMine;
                 V.CustomerPost = Sys::Trim(GetRegexText(Lines.at(i), kPostAlone));
                 V.CustomerAddress = Sys::Trim(GetRegexText(At(Lines, i + 1), kAddressLine));
                 ++i;
                 return TStepResult::Next;
             }},
        {.Read =
             [](const QStringList &Lines, qsizetype &i, THeaderValues &V) {
                 static const QRegularExpression tel(kTelAnywhere);
                 if (!tel.match(Lines.at(i)).hasMatch())
                     return TStepResult::NotMine;
                 V.CustomerTel = Sys::Trim(GetRegexText(Lines.at(i), kTelAnywhere));
                 return TStepResult::Next;
             }},
        Plain(kPayment, &THeaderValues::PaymentMethod),
        Plain(kPointMethod, &THeaderValues::PointMethod),
        Plain(kDelivery, &THeaderValues::DeliveryMethod),
        {.Read = ReadLinesUpTo<&kRemarks, &THeaderValues::Remarks, &kShopName, &kNotice>},
        // The notice ends the header without a shop name.
        {.Read =
             [](const QStringList &Lines, qsizetype &i, THeaderValues &V) {
                 if (OrderText::StartsWith(Lines.at(i), kNotice))
                     return TStepResult::Done;
                 return ReadShopName(Lines, i, V);
             }},
    };
    return ReadHeader(Lines, V, steps);
}

qsizetype TRakutenOrderMail::ParseMailheaderRakutenSubscription(const QStringList &Lines, THeaderValues &V)
{
    static const THeaderStep steps[] = {
        {.Read = ReadNumber<&kApplicationNumber>},
        {.Read = ReadDate<&kApplicationDate>},
        // The release date on the line after its label.
        {.Read =
             [](const QStringList &Lines, qsizetype &i, THeaderValues &V) {
                 if (!OrderText::StartsWith(Lines.at(i), kReleaseDate))
                     return TStepResult::NotMine;
                 if (!ParseDate(Sys::Trim(At(Lines, i + 1)), V.DateOfSale))
                     return TStepResult::Failed;
                 ++i;
                 return TStepResult::Next;
             }},
        {.Read = ReadCustomer},
        {.Read = ReadPostAddress},
        Plain(kTel, &THeaderValues::CustomerTel),
        Plain(kPayment, &THeaderValues::PaymentMethod),
        // Point-use lines, each read in turn, until the delivery method.
        {.Read =
             [](const QStringList &Lines, qsizetype &i, THeaderValues &V) {
                 const QString &line = Lines.at(i);
                 if (OrderText::StartsWith(line, kPointMethod)) {
                     V.PointMethod = GetKeyAfterValue(kPointMethod, line);
                     return TStepResult::Stay;
                 }
                 if (!OrderText::StartsWith(line, kDelivery))
                     return TStepResult::NotMine;
                 V.DeliveryMethod = GetKeyAfterValue(kDelivery, line);
                 return TStepResult::Next;
             }},
        {.Read = ReadLinesUpTo<&kDeliveryDate, &THeaderValues::DeliveryDate, &kRemarks>, .OrSkipTo = 9},
        {.Read = ReadLinesUpTo<&kRemarks, &THeaderValues::Remarks, &kShopName>},
        {.Read = ReadShopName},
    };
    return ReadHeader(Lines, V, steps);
}

// ---- recipients and products ----

namespace {

std::unique_ptr<TRakutenOrderItem> OrderItemOf(TLines Lines, TOrderType Kind)
{
    const qsizetype size = qsizetype(Lines.size());
    const QString name = At(Lines, 0);
    std::vector<std::unique_ptr<TRakutenOrderItemChoice>> choices;
    qsizetype i = 1;
    for (; i < size && !OrderText::StartsWith(Lines[size_t(i)], kPriceLine); ++i)
        choices.push_back(TRakutenOrderMail::ParseOrderItemChoice(Lines[size_t(i)]));

    TRakutenOrderMail::TPrice price;
    QString points;
    std::vector<std::unique_ptr<TRakutenOrderItemWrapping>> wrappings;
    if (i < size) {
        price = TRakutenOrderMail::ParseOrderItemPrice(Lines[size_t(i)], Kind);
        if (OrderText::StartsWith(At(Lines, i + 1), kPoints)) {
            points = TRakutenOrderMail::RemoveComma(TRakutenOrderMail::GetKeyAfterValue(kPoints, Lines[size_t(i + 1)]));
            ++i;
        }
        while (i + 3 < size && Lines[size_t(i + 1)] == kWrapping) {
            auto wrapping = TRakutenOrderMail::ParseWrappingItemLine(Lines[size_t(i + 2)], Lines[size_t(i + 3)]);
            if (!wrapping)
                break;
            wrappings.push_back(std::move(wrapping));
            i += 3;
        }
    }

    auto item = std::make_unique<TRakutenOrderItem>(name, price.Price, price.Quantity, price.Total, points);
    for (auto &choice : choices)
        item->AddItemChoice(std::move(choice));
    for (auto &wrapping : wrappings)
        item->AddWrappingItem(std::move(wrapping));
    return item;
}

std::unique_ptr<TRakutenOrderCustomer> CustomerOf(TLines Lines, TOrderType Kind)
{
    const qsizetype size = qsizetype(Lines.size());
    qsizetype label = 0;
    while (label < size && !OrderText::StartsWith(Lines[size_t(label)], kRecipient))
        ++label;
    // The products begin at the first "[商品]" after the label; a block cut short reads its
    // missing fixed lines as empty and never takes the products' lines for them.
    qsizetype products = label < size ? label + 1 : 0;
    while (products < size && Lines[size_t(products)] != kProducts)
        ++products;
    auto fixed = [&](qsizetype Index) -> const QString & {
        static const QString empty;
        return Index < products ? At(Lines, Index) : empty;
    };

    QString name, yomi, post, address, tel, gift;
    if (label < size) {
        TRakutenOrderMail::ParseCustomerName(TRakutenOrderMail::GetKeyAfterValue(kRecipient, Lines[size_t(label)]),
                                             name, yomi);
        qsizetype i = label + 1;
        if (Kind == TOrderType::mtRakutenCancel) {
            post = Sys::Trim(GetRegexText(fixed(i), kPostAlone));
            address = Sys::Trim(fixed(i + 1));
            i += 2;
        } else {
            TRakutenOrderMail::GetAddressValue(fixed(i), post, address);
            i += 1;
        }
        QStringView telText;
        if (OrderText::MatchTelLine(fixed(i), telText)) // "^ +\(TEL\)(.*)"
            tel = OrderText::Trimmed(telText).toString();
        if (OrderText::StartsWith(fixed(i + 1), kGift))
            gift = TRakutenOrderMail::GetKeyAfterValue(kGift, fixed(i + 1));
    }
    auto customer = std::make_unique<TRakutenOrderCustomer>(name, yomi, post, address, tel, gift);

    // The product runs between separators.
    qsizetype run = products + 1;
    auto closeRun = [&](qsizetype End) {
        if (End > run) {
            const TLines lines = Lines.subspan(size_t(run), size_t(End - run));
            if (!IsBlank(lines))
                customer->AddOrderItem(OrderItemOf(lines, Kind));
        }
    };
    for (qsizetype i = products + 1; i < size; ++i) {
        if (Lines[size_t(i)] == kSeparator) {
            closeRun(i);
            run = i + 1;
        }
    }
    closeRun(size);
    return customer;
}

// The recipient blocks: each begins at a separator followed by a recipient label (the
// separator itself belongs to neither block).
std::vector<std::unique_ptr<TRakutenOrderCustomer>> CustomersOf(TLines Lines, TOrderType Kind)
{
    std::vector<std::unique_ptr<TRakutenOrderCustomer>> result;
    const qsizetype size = qsizetype(Lines.size());
    qsizetype begin = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (Lines[size_t(i)] != kSeparator) {
            end = i + 1;
            continue;
        }
        if (i + 1 >= size)
            break; // a separator as the last line is dropped
        ++i;
        if (OrderText::StartsWith(Lines[size_t(i)], kRecipient)) {
            if (end > begin)
                result.push_back(CustomerOf(Lines.subspan(size_t(begin), size_t(end - begin)), Kind));
            begin = i;
        }
        end = i + 1;
    }
    if (end > begin)
        result.push_back(CustomerOf(Lines.subspan(size_t(begin), size_t(end - begin)), Kind));
    return result;
}

} // namespace

std::vector<std::unique_ptr<TRakutenOrderCustomer>> TRakutenOrderMail::ParseCustomerLines(const QStringList &Lines,
                                                                                          TOrderType Kind)
{
    return CustomersOf(LinesOf(Lines), Kind);
}

std::unique_ptr<TRakutenOrderCustomer> TRakutenOrderMail::ParseCustomerLine(const QStringList &Lines, TOrderType Kind)
{
    return CustomerOf(LinesOf(Lines), Kind);
}

std::unique_ptr<TRakutenOrderItem> TRakutenOrderMail::ParseOrderItem(const QStringList &Lines, TOrderType Kind)
{
    return OrderItemOf(LinesOf(Lines), Kind);
}

std::unique_ptr<TRakutenOrderItemChoice> TRakutenOrderMail::ParseOrderItemChoice(const QString &Line)
{
    const qsizetype colon = Line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::make_unique<TRakutenOrderItemChoice>(QString(), Line);
    return std::make_unique<TRakutenOrderItemChoice>(Line.left(colon), Line.mid(colon + 1));
}

TRakutenOrderMail::TPrice TRakutenOrderMail::ParseOrderItemPrice(const QString &Line, TOrderType Kind)
{
    const bool cancel = Kind == TOrderType::mtRakutenCancel;
    const QStringView open = cancel ? QStringView(u"（") : QStringView(u"(");
    const QStringView times = cancel ? QStringView(u"× ") : QStringView(u" x ");
    const QStringView equals = cancel ? QStringView(u"＝ ") : QStringView(u" = ");
    TPrice price;
    price.Price = CommaNumber(SplitView(Line, kPriceStart, open));
    price.Quantity = CommaNumber(SplitView(Line, times, open));
    price.Total = CommaNumber(SplitView(Line, equals, open));
    return price;
}

std::unique_ptr<TRakutenOrderItemWrapping> TRakutenOrderMail::ParseWrappingItemLine(const QString &Line1,
                                                                                    const QString &Line2)
{
    QStringView classification, name;
    QStringView amounts[3];
    if (!OrderText::MatchWrappingName(Line1, classification, name) || !OrderText::MatchWrappingPrice(Line2, amounts))
        return nullptr;
    return std::make_unique<TRakutenOrderItemWrapping>(classification.toString(), name.toString(),
                                                       CommaNumber(amounts[0]), CommaNumber(amounts[1]),
                                                       CommaNumber(amounts[2]));
}

// ---- footer ----

int TRakutenOrderMail::ParseAmount(const QString &Key, const QString &YenMark, const QString &Line)
{
    const QStringView rest = OrderText::Trimmed(QStringView(Line).sliced(qMin(Key.size(), Line.size())));
    const qsizetype mark = rest.indexOf(YenMark);
    return mark < 0 ? 0 : CommaNumber(rest.first(mark));
}

bool TRakutenOrderMail::ParseFooter(const QString &Line, const QString &Key, int &Value)
{
    if (!OrderText::StartsWith(Line, Key))
        return false;
    const QString mark = Line.contains(kYen) || !Line.contains(kYenWide) ? kYen : kYenWide;
    Value = ParseAmount(Key, mark, Line);
    return true;
}

bool TRakutenOrderMail::ParseTaxShippingCost(const QString &Line, int &Tax, int &ShippingCost)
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
    if (Line.contains(QStringLiteral("送料計"))) {
        const QStringList groups =
            GetRegexTextList(Line, QStringLiteral("税額計 +([\\d,]+)（円） +送料計 +([\\d,]+)（円）"));
        if (groups.size() == 2) {
            Tax = number(groups.at(0));
            ShippingCost = number(groups.at(1));
        }
    } else {
        const QStringList groups = GetRegexTextList(Line, QStringLiteral("税額計 +([0-9,]+)（円）"));
        if (groups.size() == 1)
            Tax = number(groups.at(0));
    }
    return true;
}

// ---- mobile cancellation notice ----

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMobileCancelMail(const QString &ToText,
                                                                            const QStringList &Lines)
{
    QString number, shopName;
    QStringList products;
    bool shopRead = false;
    int step = 0;
    for (const QString &line : Lines) {
        if (step == 0) {
            if (OrderText::StartsWith(line, kMobileNumber)) {
                number = GetKeyAfterValue(kMobileNumber, line);
                step = 1;
            }
        } else if (step == 1) {
            if (line == kMobileProducts)
                step = 2;
        } else if (OrderText::StartsWith(line, kMobileShop)) {
            shopName = GetKeyAfterValue(kMobileShop, line);
            shopRead = true;
            break;
        } else if (!Sys::Trim(line).isEmpty()) {
            products.append(line);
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
        auto customer = std::make_unique<TRakutenOrderCustomer>(QString(), QString(), QString(), QString(), QString(),
                                                                QString());
        for (const QString &product : products)
            customer->AddOrderItem(std::make_unique<TRakutenOrderItem>(product, 0, 0, 0, QString()));
        mail->AddOrderCustomer(std::move(customer));
    }
    return mail;
}

// ---- the body parser ----

std::unique_ptr<TRakutenOrderMail> TRakutenOrderMail::ParseMail(const QString &ToText, const QStringList &BodyLines,
                                                                TOrderType Kind)
{
    if (Kind != TOrderType::mtRakuten && Kind != TOrderType::mtRakutenCancel
        && Kind != TOrderType::mtRakutenSubscription)
        return nullptr;

    THeaderValues v;
    qsizetype index = HEADER_EMPTY;
    switch (Kind) {
    case TOrderType::mtRakutenCancel:
        index = ParseMailHeaderRakutenCancel(BodyLines, v);
        break;
    case TOrderType::mtRakutenSubscription:
        index = ParseMailheaderRakutenSubscription(BodyLines, v);
        break;
    default:
        index = ParseMailHeaderRakuten(BodyLines, v);
        break;
    }
    if (index == HEADER_FAILED)
        return nullptr;

    enum { BeforeProducts, InProducts, Footer, TotalRead } state = BeforeProducts;
    qsizetype section = 0; // the first line of the products
    std::vector<std::unique_ptr<TRakutenOrderCustomer>> customers;
    int subtotal = 0, tax = 0, shippingCost = 0, deliveryCost = 0, pointUse = 0, total = 0;
    const bool cancel = Kind == TOrderType::mtRakutenCancel;

    for (qsizetype i = index + 1; i < BodyLines.size(); ++i) {
        const QString &line = BodyLines.at(i);
        switch (state) {
        case BeforeProducts:
            if (OrderText::StartsWith(line, kProductsStart)) {
                section = i + 1;
                state = InProducts;
            }
            break;
        case InProducts:
            if (OrderText::StartsWith(line, kProductsEnd)) {
                customers = CustomersOf(LinesOf(BodyLines).subspan(size_t(section), size_t(i - section)), Kind);
                state = Footer;
            }
            break;
        case Footer: {
            int value = 0;
            if (ParseFooter(line, kSubtotal, value)) {
                subtotal = value;
                break;
            }
            if (OrderText::StartsWith(line, kTax) || OrderText::StartsWith(line, kShipping) || OrderText::StartsWith(line, kTaxTotal)) {
                if (cancel) {
                    if (ParseTaxShippingCost(line, tax, shippingCost))
                        break;
                } else if (ParseFooter(line, kTax, value)) {
                    tax = value;
                    break;
                } else if (ParseFooter(line, kShipping, value)) {
                    shippingCost = value;
                    break;
                }
            }
            if (ParseFooter(line, kDeliveryCost, value)) {
                deliveryCost = value;
                break;
            }
            if (ParseFooter(line, kPointUse, value)) {
                pointUse = value;
                break;
            }
            if (ParseFooter(line, kTotal, value)) {
                total = value;
                state = TotalRead;
            }
            break;
        }
        case TotalRead:
            return FinishMail(v, ToText, Kind, customers, subtotal, tax, shippingCost, deliveryCost, pointUse, total);
        }
    }

    // A mail that ends on its total line is complete; one that ends before it is not.
    if (state == TotalRead)
        return FinishMail(v, ToText, Kind, customers, subtotal, tax, shippingCost, deliveryCost, pointUse, total);
    if (state == Footer)
        return nullptr;
    if (v.Number.isEmpty())
        return ParseMobileCancelMail(ToText, BodyLines);
    if (v.ShopName.isEmpty())
        v.ShopName = FallbackShopName(BodyLines);
    auto mail = NewMail(v, ToText, 0, 0, 0, 0, 0, 0);
    mail->SetOrderType(Kind);
    return mail;
}

} // namespace Mall::Rakuten
