#include "pelmora/widgets/Application.h"

const Ports::TProgramIdentity &PelmoraIdentity()
{
    static const Ports::TProgramIdentity identity{
        QStringLiteral("Pelmora"),
        QStringLiteral("バナーの入れ替え、キーワード検索順位の記録、店長の部屋ページの更新を自動で行います。"),
        QStringLiteral("Rondel.co.ltd"),
        QStringLiteral("rondel-pelmora"),
        QStringLiteral("pelmora.svg"),
        QStringLiteral(":/pelmora")};
    return identity;
}
