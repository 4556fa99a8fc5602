// Shop-blog feeds: an RDF feed of any bytes read, and its channel and items put into a page.

#include "FuzzInput.h"
#include "pelmora/ShopPlaza.h"
#include "shared/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Model::TRdf rdf;
    try {
        rdf = Model::TRdf::LoadFromBytes(FuzzInput::Bytes(data, size));
    } catch (const Exception &) {
        return 0; // not well-formed, or an encoding that cannot be read
    }
    Model::TRdfPage page(0);
    const QString header = page.MakeHeader(
        QStringLiteral("<#CHANNELTITLE><#CHANNELLINK><#CHANNELDESCRIPTION><#CHANNELLANGUAGE><#CHANNELCREATOR>"
                       "<#CHANNELRIGHTS><#CHANNELDATE FORMAT=\"yyyy/mm/dd hh:nn\"><#ENCODING>"),
        rdf.Channel);
    FuzzInput::Require(!header.contains(u'<'), "channel text is escaped in the page");
    for (const Model::TRdf::TItem &item : rdf.Item) {
        const QString body =
            page.MakeBody(QStringLiteral("<#ITEMTITLE><#ITEMLINK><#ITEMDESCRIPTION><#ITEMCREATOR><#ITEMDATE>"), item);
        FuzzInput::Require(!body.contains(u'<'), "item text is escaped in the page");
        Model::ParseInternetDate(item.Description);
    }
    return 0;
}
