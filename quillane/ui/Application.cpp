#include "quillane/ui/Application.h"

const Ports::TProgramIdentity &QuillaneIdentity()
{
    static const Ports::TProgramIdentity identity{
        QStringLiteral("クイラーン"),
        QStringLiteral("注文メールを受信して最新の注文ページとRSSを作成し、FTPでアップロードします。"),
        QStringLiteral("Rondel"),
        QStringLiteral("rondel-quillane"),
        QStringLiteral("quillane.svg"),
        QStringLiteral(":/quillane")};
    return identity;
}
