#include "pelmora/PageUpload.h"

#if __has_include("shared/Ftp.h")
#include "shared/Ftp.h"
#define PELMORA_HAS_FTP 1
#endif

#include "shared/Exceptions.h"

namespace Model {

QString ExtractName(const QString &Path)
{
    qsizetype i = Path.size();
    while (i > 0 && Path[i - 1] != u'\\' && Path[i - 1] != u'/' && Path[i - 1] != u':')
        --i;
    return Path.mid(i);
}

void UploadPageFile(const TShop &Shop, const QString &LocalFile, const QString &RemoteDir)
{
#ifdef PELMORA_HAS_FTP
    FTP::TFtp::Upload(Shop.Host, Shop.User, Shop.Password, static_cast<quint16>(Shop.Port), Shop.TransferMode == 1,
                      {LocalFile}, RemoteDir, true, false, {}, false);
#else
    (void)Shop;
    (void)LocalFile;
    (void)RemoteDir;
    throw EInvalidOperation(QStringLiteral("FTP client missing"));
#endif
}

} // namespace Model
