#pragma once
// Exception hierarchy of the programs. Messages are the Japanese texts shown to the user.

#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

#define RONDEL_DECLARE_EXCEPTION(Name, Base)                                                                           \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    };

RONDEL_DECLARE_EXCEPTION(EArgumentException, Exception)
RONDEL_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
RONDEL_DECLARE_EXCEPTION(EConvertError, Exception)
RONDEL_DECLARE_EXCEPTION(EListError, Exception)
RONDEL_DECLARE_EXCEPTION(EStringListError, Exception)
RONDEL_DECLARE_EXCEPTION(EInOutError, Exception)
RONDEL_DECLARE_EXCEPTION(EStreamError, EInOutError)
RONDEL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
RONDEL_DECLARE_EXCEPTION(EFCreateError, EStreamError)
RONDEL_DECLARE_EXCEPTION(EDatabaseError, Exception)
RONDEL_DECLARE_EXCEPTION(EInvalidOperation, Exception)

#undef RONDEL_DECLARE_EXCEPTION

namespace Sys {
// The text of an exception: an own exception's message, otherwise what() read as UTF-8.
QString ExceptionText(const std::exception &E);
// Inside a catch block: the text of the exception being handled; one that is no std::exception
// reads "不明なエラーが発生しました。".
QString CurrentExceptionText();

// Message of the list-index failure: "リストのインデックスが範囲を超えています (%d)".
[[noreturn]] void ThrowListIndexError(qsizetype index);
} // namespace Sys
