// Filter rules: a rule read from its stored text (the input's first line) and tested on a mail
// (the rest of the input). A rule that was read is written and read again unchanged.

#include "FuzzInput.h"
#include "FuzzMail.h"
#include "quillane/receive/FilterRule.h"
#include "shared/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::Bytes(data, size);
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QString text = QString::fromUtf8(lineEnd < 0 ? bytes : bytes.left(lineEnd));
    TFilterRule rule;
    try {
        rule.FromString(text);
    } catch (const EConvertError &) {
        return 0; // a flag that is no Boolean
    }
    TFilterRule again;
    again.FromString(rule.ToString());
    FuzzInput::Require(again == rule, "rule text round trip");

    if (lineEnd < 0)
        return 0;
    const std::unique_ptr<TEMLMail> mail = FuzzMail::Read(bytes.mid(lineEnd + 1));
    try {
        rule.IsMatch(*mail);
    } catch (const Exception &) {
        // a pattern the regular-expression library refuses
    }
    return 0;
}
