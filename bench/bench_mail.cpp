// Parsing a folder of 5,000 saved order mails into TEMLMail objects, beside merely reading the
// files and (where installed) GMime parsing them. The folder is made from the sample order mails
// of tests/fixtures/orders-mail.
//
//   bench_mail                      makes a temporary folder, runs the benchmarks, removes it
//   bench_mail --make-folder=DIR    only writes the mails into DIR (for run_mail_bench.sh)
//   MAIL_BENCH_DIR=DIR bench_mail   runs the benchmarks on the mails already in DIR

#include "quillane/mail/EMLParser.h"
#include "quillane/mail/HeaderFields.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>

#if defined(RONDEL_HAVE_GMIME)
// GLib names a member "signals", which Qt makes a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
#endif

namespace {

constexpr int kMailCount = 5000;

QString FixtureFolder()
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail");
}

// Writes the mails, each sample in turn with a header line of its own in front.
bool MakeFolder(const QString &folder)
{
    const QDir fixtures(FixtureFolder());
    QList<QByteArray> samples;
    for (const QString &name : fixtures.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            samples << file.readAll();
    }
    if (samples.isEmpty() || !QDir().mkpath(folder))
        return false;
    for (int i = 0; i < kMailCount; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("%1.eml").arg(i, 5, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("X-Sequence: " + QByteArray::number(i) + "\r\n" + samples.at(i % samples.size()));
    }
    return true;
}

QString &BenchFolder()
{
    static QString folder;
    return folder;
}

// The user and system CPU time this thread spends between construction and Report, per
// iteration, as the counters user_ms and sys_ms: reading is mostly system time, parsing adds user
// time.
class TCpuTimes
{
public:
    TCpuTimes() { getrusage(RUSAGE_THREAD, &FStart); }

    void Report(benchmark::State &state) const
    {
        rusage end = {};
        getrusage(RUSAGE_THREAD, &end);
        const auto ms = [](const timeval &from, const timeval &to) {
            return double(to.tv_sec - from.tv_sec) * 1e3 + double(to.tv_usec - from.tv_usec) / 1e3;
        };
        const double iterations = double(std::max<int64_t>(1, state.iterations()));
        state.counters["user_ms"] = ms(FStart.ru_utime, end.ru_utime) / iterations;
        state.counters["sys_ms"] = ms(FStart.ru_stime, end.ru_stime) / iterations;
    }

private:
    rusage FStart = {};
};

// The folder listed and its files merely read, each with one read: the floor for parsing them.
void BM_ReadFiles(benchmark::State &state)
{
    int64_t bytes = 0;
    qsizetype count = 0;
    const TCpuTimes times;
    for (auto _ : state) {
        const TEMLParser parser(BenchFolder(), TMailOptions());
        const QStringList files = parser.GetFileNames();
        count = files.size();
        for (const QString &path : files) {
            const QByteArray data = TEMLParser::ReadMailFile(path);
            bytes += data.size();
            benchmark::DoNotOptimize(data.constData());
        }
    }
    times.Report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetBytesProcessed(bytes);
}

// The same through QFile, for comparison.
void BM_ReadFilesQFile(benchmark::State &state)
{
    const TEMLParser parser(BenchFolder(), TMailOptions());
    const QStringList files = parser.GetFileNames();
    for (auto _ : state) {
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                state.SkipWithError("unreadable mail");
                return;
            }
            const QByteArray data = file.readAll();
            benchmark::DoNotOptimize(data.constData());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * files.size());
}

void BM_LoadLines(benchmark::State &state)
{
    TEMLParser parser(BenchFolder(), TMailOptions());
    for (auto _ : state) {
        for (int32_t i = 0; i < parser.GetCount(); ++i) {
            StringUtility::TRawByteStringDynArray lines = parser.LoadLines(i);
            benchmark::DoNotOptimize(lines.constData());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * parser.GetCount());
}

// The body lines are read as the order parsers read them: through GetBodyLineViews, which makes
// no string per line. BM_ParseFolderWithBodyLines reads them as a string list instead.
template <bool List>
void ParseFolder(benchmark::State &state)
{
    int64_t bodyLines = 0;
    int32_t count = 0;
    const TCpuTimes times;
    for (auto _ : state) {
        TEMLParser parser(BenchFolder(), TMailOptions());
        count = parser.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
            bodyLines += List ? mail->GetBodyLines().size() : mail->GetBodyLineViews().size();
        }
    }
    times.Report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["body_lines_per_mail"] = double(bodyLines) / double(std::max<int64_t>(1, state.iterations() * count));
}

void BM_ParseFolder(benchmark::State &state)
{
    ParseFolder<false>(state);
}

void BM_ParseFolderWithBodyLines(benchmark::State &state)
{
    ParseFolder<true>(state);
}

// The same, each mail's subject and recipient read as an import reads them (one key at a time),
// or its whole header map read: either is decoded when first asked for.
template <bool WholeMap>
void ParseFolderWithHeaders(benchmark::State &state)
{
    int64_t values = 0;
    int32_t count = 0;
    for (auto _ : state) {
        TEMLParser parser(BenchFolder(), TMailOptions());
        count = parser.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
            if (WholeMap) {
                values += mail->GetHeaders().Values(kHeaderSubject).size();
            } else {
                values += mail->GetHeaderValues(kHeaderSubject).size();
                values += mail->GetHeaderValues(QStringLiteral("TO:")).size();
            }
            benchmark::DoNotOptimize(mail->GetBodyLines().size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    benchmark::DoNotOptimize(values);
}

void BM_ParseFolderWithSubjects(benchmark::State &state)
{
    ParseFolderWithHeaders<false>(state);
}

void BM_ParseFolderWithHeaderMaps(benchmark::State &state)
{
    ParseFolderWithHeaders<true>(state);
}

#if defined(RONDEL_HAVE_GMIME)
// The same files parsed by GMime: each file read as BM_ParseFolder reads it, parsed into a
// message and the text of each text part decoded to UTF-8, as TEMLMail decodes its body; with
// Headers, the subject and the recipients decoded as well, the headers
// BM_ParseFolderWithSubjects reads.
template <bool Headers>
void GMimeParseFolder(benchmark::State &state)
{
    int64_t textBytes = 0;
    qsizetype count = 0;
    const TCpuTimes times;
    for (auto _ : state) {
        const TEMLParser parser(BenchFolder(), TMailOptions());
        const QStringList files = parser.GetFileNames();
        count = files.size();
        for (const QString &path : files) {
            const QByteArray data = TEMLParser::ReadMailFile(path);
            GMimeStream *stream =
                g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char *>(data.constData()), size_t(data.size()));
            GMimeParser *mimeParser = g_mime_parser_new_with_stream(stream);
            GMimeMessage *message = g_mime_parser_construct_message(mimeParser, nullptr);
            if (message) {
                if (Headers) {
                    if (const char *subject = g_mime_message_get_subject(message))
                        textBytes += int64_t(std::strlen(subject));
                    if (InternetAddressList *to = g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO)) {
                        char *text = internet_address_list_to_string(to, nullptr, FALSE);
                        if (text)
                            textBytes += int64_t(std::strlen(text));
                        g_free(text);
                    }
                }
                g_mime_message_foreach(
                    message,
                    [](GMimeObject *, GMimeObject *part, gpointer bytes) {
                        if (GMIME_IS_TEXT_PART(part)) {
                            char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
                            if (text)
                                *static_cast<int64_t *>(bytes) += int64_t(std::strlen(text));
                            g_free(text);
                        }
                    },
                    &textBytes);
                g_object_unref(message);
            }
            g_object_unref(mimeParser);
            g_object_unref(stream);
        }
    }
    times.Report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    benchmark::DoNotOptimize(textBytes);
}

void BM_GMimeParseFolder(benchmark::State &state)
{
    GMimeParseFolder<false>(state);
}

void BM_GMimeParseFolderWithSubjects(benchmark::State &state)
{
    GMimeParseFolder<true>(state);
}
BENCHMARK(BM_GMimeParseFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GMimeParseFolderWithSubjects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One converter from each Japanese charset of the mails to UTF-8, open for the whole run, as a
// long-running program keeps them: the C library then loads each charset's module once, instead
// of at every conversion GMime opens and closes.
class TPinnedConverters
{
public:
    TPinnedConverters()
    {
        for (const char *charset : {"iso-2022-jp", "shift_jis", "euc-jp", "cp932"}) {
            const iconv_t converter = g_mime_iconv_open("UTF-8", charset);
            if (converter != iconv_t(-1))
                FConverters.push_back(converter);
        }
    }
    ~TPinnedConverters()
    {
        for (const iconv_t converter : FConverters)
            g_mime_iconv_close(converter);
    }
    TPinnedConverters(const TPinnedConverters &) = delete;
    TPinnedConverters &operator=(const TPinnedConverters &) = delete;

private:
    std::vector<iconv_t> FConverters;
};
#endif

// The header maps alone (mail headers and part headers) of the same mails: the share of parsing
// that building header maps takes.
void BM_HeaderMaps(benchmark::State &state)
{
    TEMLParser parser(BenchFolder(), TMailOptions());
    QList<StringUtility::TRawByteStringDynArray> blocks;
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const StringUtility::TRawByteStringDynArray lines = parser.LoadLines(i);
        // The mail's header block, and each part's: the lines after a delimiter that starts with
        // "Content-", up to the next empty line.
        StringUtility::TRawByteStringDynArray block;
        bool inHeader = true;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QByteArray &line = lines.at(n);
            if (inHeader && line.isEmpty()) {
                blocks << block;
                block.clear();
                inHeader = false;
            } else if (inHeader) {
                block << QByteArray(line.constData(), line.size());
            } else if (line.startsWith("--") && n + 1 < lines.size() && lines.at(n + 1).startsWith("Content-")) {
                inHeader = true;
            }
        }
    }
    for (auto _ : state) {
        for (const StringUtility::TRawByteStringDynArray &block : blocks) {
            THeaderMap map = ParseHeaderLines(block);
            benchmark::DoNotOptimize(map);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * parser.GetCount());
    state.counters["blocks"] = double(blocks.size());
}

} // namespace

BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFilesQFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseFolderWithBodyLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseFolderWithSubjects)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseFolderWithHeaderMaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HeaderMaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--make-folder=", 14) == 0) {
            const QString folder = QString::fromLocal8Bit(argv[i] + 14);
            if (!MakeFolder(folder)) {
                std::fprintf(stderr, "cannot write the mails into %s\n", argv[i] + 14);
                return 1;
            }
            return 0;
        }
    }

    std::unique_ptr<QTemporaryDir> temporary;
    BenchFolder() = qEnvironmentVariable("MAIL_BENCH_DIR");
    if (BenchFolder().isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid() || !MakeFolder(temporary->path())) {
            std::fprintf(stderr, "cannot make the mail folder\n");
            return 1;
        }
        BenchFolder() = temporary->path();
    }

#if defined(RONDEL_HAVE_GMIME)
    g_mime_init();
    const TPinnedConverters converters;
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
