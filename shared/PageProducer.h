#pragma once
// Tag template engine: "<#NAME name=value name="quoted value" ...>" tags in a text are replaced by
// what a callback returns for them.
//
// A tag is "<#", a name of ASCII letters, digits and underscores, optional parameters and ">".
// Parameters are separated by white space (any character at or below the blank, line breaks
// included); each is name=value, and a value may be enclosed in double quotes, then it may hold
// blanks, commas and ">" (the quotes are not part of the value). The callback receives them as
// name=value lines in the tag's order; look them up with ParamValue (names ignore case, the
// first of repeated names counts). Tags are found anywhere, also inside HTML attribute values.
// Text that does not form a tag ("<#" without a name, or without the closing ">") is copied.
//
// The template is taken line by line (CR LF, CR or LF end a line): the content has CR LF after
// every line, the last one included, and the empty template gives the empty content.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace PageProducer {

// The producer's own tag kinds; every other name is a custom tag.
enum class TTag { tgCustom, tgLink, tgImage, tgTable, tgImageMap, tgObject, tgEmbed };

// Kind of a tag name: LINK, IMAGE, TABLE, IMAGEMAP, OBJECT, EMBED (any letter case) are the
// producer's own, anything else is custom.
TTag TagKindOf(const QString &tagName);

// Returns the replacement of one tag; the tag vanishes when it returns the empty text.
using THTMLTagEvent = std::function<QString(TTag tag, const QString &tagName, const QStringList &params)>;

// Appends the replacement of one tag to `out`.
using TTagAppender = std::function<void(QString &out, TTag tag, const QString &tagName, const QStringList &params)>;

// The value of the first parameter named so (ignoring case); "" when there is none.
QString ParamValue(const QStringList &params, const QString &name);
// True when some parameter has that name (ignoring case).
bool HasParam(const QStringList &params, const QString &name);

// A template split once into its text runs and tags, to be filled many times; filling it gives
// what TPageProducer gives for the same text and handler.
class TParsedTemplate
{
public:
    TParsedTemplate() = default;
    explicit TParsedTemplate(const QString &text);

    QString Content(const THTMLTagEvent &onHTMLTag) const;
    // Appends the content to `out`.
    void AppendContent(QString &out, const THTMLTagEvent &onHTMLTag) const;
    // The same with a handler that appends each tag's replacement itself.
    void AppendFilled(QString &out, const TTagAppender &appendTag) const;
    bool IsEmpty() const { return FPieces.empty(); }

private:
    struct TPiece
    {
        QString Text;       // text run, or the tag's name
        QStringList Params; // a tag's parameters
        TTag Kind = TTag::tgCustom;
        bool IsTag = false;
    };
    std::vector<TPiece> FPieces;
    qsizetype FTextSize = 0;
};

class TPageProducer
{
public:
    TPageProducer() = default;
    explicit TPageProducer(THTMLTagEvent onHTMLTag) : FOnHTMLTag(std::move(onHTMLTag)) {}

    void SetHTMLDoc(const QString &text) { FHTMLDoc = text; }
    const QString &HTMLDoc() const { return FHTMLDoc; }
    void SetOnHTMLTag(THTMLTagEvent handler) { FOnHTMLTag = std::move(handler); }

    // The template with every tag replaced. Without a handler every tag is removed.
    QString Content() const;

    static QString Produce(const QString &text, const THTMLTagEvent &onHTMLTag);

private:
    QString FHTMLDoc;
    THTMLTagEvent FOnHTMLTag;
};

} // namespace PageProducer
