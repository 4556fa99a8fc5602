/*
 * Sends one page file through the shared FTP upload with the shop's account; the stop token
 * travels in the options, so a stop aborts the transfer.
 */
#include "pelmora/PageUpload.h"

#include "shared/Ftp.h"

namespace Model {

void UploadPageFile(const TShop &Shop, const QString &LocalFile, const QString &RemoteDir, std::stop_token Stop)
{
    FTP::TFtpOptions options;
    options.StopToken = Stop;
    FTP::TFtp::Upload(Shop.Host, Shop.User, Shop.Password, static_cast<quint16>(Shop.Port), Shop.TransferMode == 1,
                      {LocalFile}, RemoteDir, true, false, {}, false, options);
}

} // namespace Model
