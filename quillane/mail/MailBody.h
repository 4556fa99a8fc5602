#pragma once
// The body steps of a mail: the top level of a multipart body, a single non-text part, and a single
// text part undone from its transfer encoding and converted to text lines. Each works on the mail's
// raw lines from BodyStart and only appends to the lists it is given.

#include "quillane/mail/BasicMail.h"
#include "quillane/mail/MailMultipart.h"
#include "shared/StringUtility.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Walks the parts of the boundary up to its first close delimiter, chooses the text part (the lines
// before the first part become the body when none is chosen, converted with CodePage) and lists
// the attachment names. ContentType is the mail's Content-Type text (its media type is compared
// case-blind).
void ParseMultipartBody(const StringUtility::TRawByteStringDynArray &Lines, qsizetype BodyStart,
                        const QString &Boundary, int32_t CodePage, const QString &ContentType,
                        const TMailOptions &Options, QList<TMailMultipart> &Parts, QStringList &BodyLines,
                        QStringList &AttachedFileNames, const QString &AttachmentFolder);
void ParseMultipartBody(TLineViews Lines, qsizetype BodyStart, const QString &Boundary, int32_t CodePage,
                        const QString &ContentType, const TMailOptions &Options, QList<TMailMultipart> &Parts,
                        QStringList &BodyLines, QStringList &AttachedFileNames, const QString &AttachmentFolder);
void ParseMultipartBody(TLineViews Lines, qsizetype BodyStart, const QString &Boundary, int32_t CodePage,
                        const QString &ContentType, const TMailOptions &Options, QList<TMailMultipart> &Parts,
                        TTextLines &BodyLines, QStringList &AttachedFileNames, const QString &AttachmentFolder);

// A single part that is no text: its Content-Disposition names the attachment (nothing happens
// without one); the body is written into AttachmentFolder when that is not empty. No body lines.
void ReadSingleAttachment(const StringUtility::TRawByteStringDynArray &Lines, qsizetype BodyStart,
                          const THeaderMap &Headers, QStringList &AttachedFileNames, const QString &AttachmentFolder);
void ReadSingleAttachment(TLineViews Lines, qsizetype BodyStart, const THeaderMap &Headers,
                          QStringList &AttachedFileNames, const QString &AttachmentFolder);

// A single text part: Base64 or quoted-printable undone, converted with CodePage, or with the code
// page detected for this body when CodePage is TCharNkfConv::DetectCodePage.
void DecodeTextBody(const StringUtility::TRawByteStringDynArray &Lines, qsizetype BodyStart, const THeaderMap &Headers,
                    int32_t CodePage, QStringList &BodyLines);
void DecodeTextBody(TLineViews Lines, qsizetype BodyStart, const THeaderMap &Headers, int32_t CodePage,
                    QStringList &BodyLines);
void DecodeTextBody(TLineViews Lines, qsizetype BodyStart, const THeaderMap &Headers, int32_t CodePage,
                    TTextLines &BodyLines);
// The same with the transfer encoding the headers give.
void DecodeTextBody(TLineViews Lines, qsizetype BodyStart, TTransferEncodingKind Encoding, int32_t CodePage,
                    TTextLines &BodyLines);

// The attachment names of the parts in order; a part without a name contributes its children's.
void CollectAttachmentNames(const QList<TMailMultipart> &Parts, QStringList &Names);
