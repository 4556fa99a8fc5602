#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef RONDEL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RONDEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RONDEL_TEST_SANITIZED 1
#endif
#endif

#ifdef RONDEL_TEST_SANITIZED
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace {

// Exit code of a run in which no case passed and none failed: every selected case skipped, or none
// selected. ctest shows such a test as skipped (SKIP_RETURN_CODE).
constexpr int SkippedExitCode = 77;

// GoogleTest's filter syntax: "POS:POS-NEG:NEG", '*' and '?' as wildcards.
bool GlobMatches(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool AnyMatches(std::string_view patterns, std::string_view name)
{
    while (true) {
        const size_t colon = patterns.find(':');
        if (GlobMatches(patterns.substr(0, colon), name))
            return true;
        if (colon == std::string_view::npos)
            return false;
        patterns.remove_prefix(colon + 1);
    }
}

bool FilterMatches(std::string_view filter, std::string_view name)
{
    const size_t dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    return AnyMatches(positive, name) && (dash == std::string_view::npos || !AnyMatches(filter.substr(dash + 1), name));
}

// ctest runs one suite per process with --gtest_filter=Suite.*; a GTEST_FILTER in the environment
// narrows that run to the cases that match both (GoogleTest alone would let the command line win).
void NarrowByEnvironmentFilter()
{
    const char *env = std::getenv("GTEST_FILTER");
    const std::string flag = GTEST_FLAG_GET(filter);
    if (!env || flag == env)
        return;
    std::string selected;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &info = *suite.GetTestInfo(t);
            const std::string name = std::string(info.test_suite_name()) + '.' + info.name();
            if (FilterMatches(flag, name) && FilterMatches(env, name))
                selected += (selected.empty() ? "" : ":") + name;
        }
    }
    GTEST_FLAG_SET(filter, selected.empty() ? std::string("-*") : selected);
}

// The case that is running, for the line written when the process dies in it.
char CurrentCase[512];

void WriteCrashedCase()
{
    if (CurrentCase[0] == '\0')
        return;
    static const char prefix[] = "\n[  CRASHED ] ";
    (void)!::write(STDERR_FILENO, prefix, sizeof(prefix) - 1);
    (void)!::write(STDERR_FILENO, CurrentCase, std::strlen(CurrentCase));
    (void)!::write(STDERR_FILENO, "\n", 1);
}

void OnFatalSignal(int signal)
{
    WriteCrashedCase();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class TCaseNameKeeper : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &info) override
    {
        std::string name = std::string(info.test_suite_name()) + '.' + info.name();
        name.resize(std::min(name.size(), sizeof(CurrentCase) - 1));
        std::memcpy(CurrentCase, name.c_str(), name.size() + 1);
    }
    void OnTestEnd(const ::testing::TestInfo &) override { CurrentCase[0] = '\0'; }
};

// A case that crashes the process, times out under ctest or aborts still names itself.
void KeepCaseNameForCrashes()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TCaseNameKeeper);
#ifdef RONDEL_TEST_SANITIZED
    __sanitizer_set_death_callback(&WriteCrashedCase);
#endif
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction current = {};
        // Leaves the sanitizers' own handlers in place (they report and call the death callback).
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(signal, &OnFatalSignal);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The tests run in Japan's time zone and without a display, however they are started.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", "Asia/Tokyo");
    tzset();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The database engine's lock folder of its own: a test process killed while holding the
    // engine's shared lock never stalls the test processes of other runs on the machine.
    QTemporaryDir engineLocks(QDir::tempPath() + QStringLiteral("/rondel-test-fb-XXXXXX"));
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK") && engineLocks.isValid())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(engineLocks.path()));
    ::testing::InitGoogleTest(&argc, argv);
    NarrowByEnvironmentFilter();
    KeepCaseNameForCrashes();
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    if (result == 0 && !GTEST_FLAG_GET(list_tests) && unit.successful_test_count() == 0
        && unit.failed_test_count() == 0)
        return SkippedExitCode;
    return result;
}
