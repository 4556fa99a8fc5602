// Tag templates: any template, every tag answered with its name and parameters.

#include "FuzzInput.h"
#include "shared/PageProducer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput::Text(data, size);
    PageProducer::TPageProducer::Produce(text, [](PageProducer::TTag, const QString &name, const QStringList &params) {
        PageProducer::ParamValue(params, QStringLiteral("name"));
        return name + QString::number(params.size());
    });
    return 0;
}
