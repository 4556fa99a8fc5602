#pragma once
// The marketplace's fixed addresses that Pelmora's jobs read from: the item search and the shop
// blogs. They are settings of the process so that tests can point them at a local server.

#include <QString>

namespace Model {

// "http://search.rakuten.co.jp" unless set.
QString GetSearchBaseUrl();
void SetSearchBaseUrl(const QString &Url);
// "http://plaza.rakuten.co.jp" unless set.
QString GetShopBlogBaseUrl();
void SetShopBlogBaseUrl(const QString &Url);

} // namespace Model
