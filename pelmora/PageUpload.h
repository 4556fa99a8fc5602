#pragma once
// Sending one page file of Pelmora's jobs to a shop's FTP space.

#include "pelmora/ModelShop.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace Model {

// Sends LocalFile into RemoteDir of the shop's FTP space under the file's own name.
using TPageUploader = std::function<void(const TShop &Shop, const QString &LocalFile, const QString &RemoteDir)>;

// The FTP class upload: the shop's account (passive when TransferMode is 1), the one file, a
// temporary remote name renamed when complete, no overwrite question, text transfer.
// A stop of Stop aborts the transfer.
void UploadPageFile(const TShop &Shop, const QString &LocalFile, const QString &RemoteDir, std::stop_token Stop = {});

} // namespace Model
