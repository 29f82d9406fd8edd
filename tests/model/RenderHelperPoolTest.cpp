/*
 * Checks RenderHelperPool, which renders Markdown in separate helper processes and hands each
 * outcome to a callback. PendingRender submits a text with a stop token and turns the callback
 * into a future, and every rendered result is compared with DocumentRenderService rendering the
 * same text in process. The tests watch the helpers through helperProcesses and /proc: they start
 * with the first render, are reused while idle, are killed when stopped, when they use up their
 * processor time or when the pool is destroyed, are replaced after a crash, end after idling with
 * a large heap, and give way to in-process rendering when the helper program is missing.
 */
#include "InkwardenApp/Model/Rendering/RenderHelperPool.h"

#include "InkwardenApp/Model/Rendering/DocumentRenderService.h"

#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/SlowDocuments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace inkwarden {

// Lets GoogleTest print an outcome by its kind and html length rather than the whole html, which
// can run to megabytes.
void PrintTo(const RenderOutcome& outcome, std::ostream* out) {
    *out << "outcome " << static_cast<int>(outcome.kind) << " with " << outcome.html.size() << " bytes of html";
}

namespace {

using namespace std::chrono_literals;
using test::LogCapture;

// Generous: helpers under the sanitisers on a loaded machine start and render slowly.
constexpr auto patience = 60s;

// The expected outcome is the same text rendered in this process, so a helper must answer byte for
// byte the same.
RenderOutcome rendered(const std::string& text) {
    return {RenderOutcome::Kind::rendered, DocumentRenderService::renderMarkdownDocument(text)};
}

RenderOutcome outcomeOf(RenderOutcome::Kind kind) { return {kind, {}}; }

// One render handed to a pool, with the means to stop it and to wait for its outcome.
class PendingRender {
public:
    PendingRender(RenderEngine& engine, std::string text) {
        // The callback holds this, so a PendingRender must outlive its render; the text is handed
        // over through a shared pointer.
        engine.render(std::make_shared<const std::string>(std::move(text)), stop_.get_token(),
                      [this](RenderOutcome outcome) { promise_.set_value(std::move(outcome)); });
    }
    void stop() { stop_.request_stop(); }
    bool finishedWithin(std::chrono::milliseconds bound) const {
        return future_.wait_for(bound) == std::future_status::ready;
    }
    // The outcome; fails the test when it does not come within the patience.
    RenderOutcome outcome() const {
        if (!finishedWithin(patience)) {
            ADD_FAILURE() << "no outcome";
            // Returns an empty outcome after recording the failure so the test can go on.
            return {};
        }
        // A shared future, so outcome can be asked more than once and from a const object.
        return future_.get();
    }

private:
    std::stop_source stop_;
    std::promise<RenderOutcome> promise_;
    // Initialised from promise_, which works because promise_ is declared, and so constructed,
    // before it.
    std::shared_future<RenderOutcome> future_{promise_.get_future().share()};
};

RenderHelperPool::Options helperOptions(std::chrono::seconds cpuLimit = RenderHelperPool::defaultCPULimit) {
    const auto helper = RenderHelperPool::locateHelper();
    EXPECT_TRUE(helper.has_value()) << "inkwarden-render-helper is built beside the tests";
    // Three helpers at most; when the helper is not found the failure is recorded and the bare
    // program name is used instead.
    return {.executable = helper.value_or("inkwarden-render-helper"), .maxHelpers = 3, .cpuLimit = cpuLimit};
}

// Whether a process with this id still exists (a zombie counts: it has not been reaped).
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Waits until the pool runs exactly count helpers.
bool helpersBecome(const RenderHelperPool& pool, std::size_t count) {
    // Polls every 5 ms until the count matches, giving up once patience has passed.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (pool.helperProcesses().size() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct HelperRenderCase {
    const char* name;
    std::string text;
};

void PrintTo(const HelperRenderCase& c, std::ostream* out) { *out << c.name; }

class HelperRenderTest : public ::testing::TestWithParam<HelperRenderCase> {};

TEST_P(HelperRenderTest, TheHelperAnswersWhatTheRendererRenders) {
    RenderHelperPool pool(helperOptions());
    PendingRender render(pool, GetParam().text);
    EXPECT_EQ(render.outcome(), rendered(GetParam().text));
}

std::string largeDocument() {
    std::string text;
    // Repeats a small section until the text passes three million bytes.
    for (int i = 0; text.size() < 3'000'000; ++i) text += "## Part " + std::to_string(i) + "\n\nSome *text* here.\n\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    RenderHelperPool, HelperRenderTest,
    ::testing::Values(HelperRenderCase{"Empty", ""},
                      HelperRenderCase{"FrontMatterIsStripped", "---\ntitle: x\n---\n# Body\n"},
                      HelperRenderCase{"RawHTMLIsSanitised", "<script>alert(1)</script>\n\n<b onclick=x>b</b>\n"},
                      HelperRenderCase{"NulAndReplacementCharacters", std::string("a\0b\xEF\xBF\xBD", 6)},
                      HelperRenderCase{"ThreeMegabytes", largeDocument()}),
    inkwarden::test::CaseName());

TEST(RenderHelperPool, OneHelperServesRenderAfterRenderWhenTheyComeOneAtATime) {
    RenderHelperPool pool(helperOptions());
    EXPECT_TRUE(pool.helperProcesses().empty());  // started by the first render, not before
    EXPECT_EQ(PendingRender(pool, "# one\n").outcome(), rendered("# one\n"));
    const auto helpers = pool.helperProcesses();
    EXPECT_EQ(helpers.size(), 1u);
    EXPECT_EQ(PendingRender(pool, "# two\n").outcome(), rendered("# two\n"));
    // The second render went to the very same helper process.
    EXPECT_EQ(pool.helperProcesses(), helpers);
}

// The environment a process was started with, one "NAME=value" per entry.
std::vector<std::string> environmentOf(pid_t pid) {
    // /proc environ holds the variables separated by NUL bytes.
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> variables;
    for (std::string variable; std::getline(in, variable, '\0');) variables.push_back(variable);
    return variables;
}

// Helpers inherit the reader's environment, and glibc's malloc is asked for huge pages unless the
// reader's own tunables say otherwise.
TEST(RenderHelperPool, HelpersRunInTheReadersEnvironmentWithHugePagesAskedFor) {
    struct Case {
        const char* readers;  // GLIBC_TUNABLES of the reader, or none
        const char* helpers;  // what the helper gets
    };
    // With no tunables of its own the reader's helpers get hugetlb=1; a setting of the reader's
    // own is passed on unchanged.
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    for (const Case& c : cases) {
        c.readers ? setenv("GLIBC_TUNABLES", c.readers, 1) : unsetenv("GLIBC_TUNABLES");
        setenv("INKWARDEN_HELPER_ENVIRONMENT_CHECK", "passed on", 1);
        RenderHelperPool pool(helperOptions());
        // The environment is put back before the first render starts a helper, yet the helper
        // still sees the values, so the pool takes the environment when it is built.
        saved ? setenv("GLIBC_TUNABLES", saved->c_str(), 1) : unsetenv("GLIBC_TUNABLES");
        unsetenv("INKWARDEN_HELPER_ENVIRONMENT_CHECK");

        EXPECT_EQ(PendingRender(pool, "# one\n").outcome(), rendered("# one\n"));
        ASSERT_EQ(pool.helperProcesses().size(), 1u);
        EXPECT_THAT(environmentOf(pool.helperProcesses()[0]),
                    ::testing::IsSupersetOf({std::string("INKWARDEN_HELPER_ENVIRONMENT_CHECK=passed on"),
                                             "GLIBC_TUNABLES=" + std::string(c.helpers)}))
            << (c.readers ? c.readers : "no tunables");
    }
}

TEST(RenderHelperPool, ASlowRenderHoldsUpNobodyAndEndsAtOnceWhenStopped) {
    RenderHelperPool pool(helperOptions());
    // A wide table slow enough to keep one helper busy while the quick render runs.
    PendingRender slow(pool, test::wideTable(60'000));
    ASSERT_TRUE(helpersBecome(pool, 1));
    const pid_t slowHelper = pool.helperProcesses().front();

    PendingRender quick(pool, "# quick\n");
    // The quick render is answered by another helper while the slow one still runs.
    EXPECT_EQ(quick.outcome(), rendered("# quick\n"));
    EXPECT_FALSE(slow.finishedWithin(0ms));

    slow.stop();
    EXPECT_EQ(slow.outcome(), outcomeOf(RenderOutcome::Kind::stopped));
    // Killed and reaped before the outcome was given: its processor and memory are free.
    EXPECT_FALSE(processExists(slowHelper));
    EXPECT_THAT(pool.helperProcesses(), ::testing::Not(::testing::Contains(slowHelper)));
}

TEST(RenderHelperPool, ARenderThatUsesUpItsProcessorTimeIsEndedAsTooSlow) {
    // One second of processor time per render.
    RenderHelperPool pool(helperOptions(1s));
    PendingRender slow(pool, test::wideTable(40'000));
    ASSERT_TRUE(helpersBecome(pool, 1));
    const pid_t helper = pool.helperProcesses().front();
    EXPECT_EQ(slow.outcome(), outcomeOf(RenderOutcome::Kind::tooSlow));
    EXPECT_FALSE(processExists(helper));
    // The limit is per render: the next document renders in a new helper.
    EXPECT_EQ(PendingRender(pool, "# after\n").outcome(), rendered("# after\n"));
}

// The peak resident size of a process, in kilobytes.
long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // VmHWM is given in kB; stol skips the spaces after the label and stops at the unit, and a
        // missing line yields 0.
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

// 900 KB that take over 100 MB to render, as a long document does.
const std::string& largeRender() {
    // Built once and shared by every render that uses it.
    static const std::string text = test::unclosedEmphasis(300'000);
    return text;
}

TEST(RenderHelperPool, AHelperKeepsALargeRendersHeapForTheNextRenderAndGivesItBackWhenIdle) {
    {
        // The next render goes to the helper whose memory is already mapped, not to a second one.
        RenderHelperPool pool(helperOptions());
        PendingRender large(pool, largeRender());
        PendingRender small(pool, "# small\n");
        EXPECT_EQ(large.outcome(), rendered(largeRender()));
        EXPECT_EQ(small.outcome(), rendered("# small\n"));
        // The large and small renders were in flight together, so two helpers exist.
        ASSERT_TRUE(helpersBecome(pool, 2));
        EXPECT_EQ(PendingRender(pool, largeRender()).outcome(), rendered(largeRender()));
        const std::vector<pid_t> helpers = pool.helperProcesses();
        ASSERT_EQ(helpers.size(), 2u);
        // Exactly one helper passed 64 MB at its peak: the second large render went to the helper
        // already holding the first one's memory.
        EXPECT_NE(peakKilobytes(helpers[0]) > 64 * 1024, peakKilobytes(helpers[1]) > 64 * 1024)
            << "one helper keeps the large renders, the other never had one";
    }
    {
        RenderHelperPool::Options options = helperOptions();
        // A helper that has held a large heap is ended after one idle second.
        options.largeHeapIdle = 1s;
        RenderHelperPool pool(options);
        EXPECT_EQ(PendingRender(pool, largeRender()).outcome(), rendered(largeRender()));
        EXPECT_TRUE(helpersBecome(pool, 0));  // ended once no render came, its memory with it
        // With no helper left, the next render starts a new one.
        EXPECT_EQ(PendingRender(pool, "# next\n").outcome(), rendered("# next\n"));
        EXPECT_EQ(pool.helperProcesses().size(), 1u);
    }
    {
        RenderHelperPool::Options options = helperOptions();
        options.largeHeapIdle = 0s;
        RenderHelperPool pool(options);
        EXPECT_EQ(PendingRender(pool, largeRender()).outcome(), rendered(largeRender()));
        // With no idle time allowed the helper is already gone when the outcome arrives, without
        // any waiting.
        EXPECT_TRUE(pool.helperProcesses().empty());
    }
}

TEST(RenderHelperPool, AHelperThatCrashesFailsItsRenderAndTheNextStartsAfresh) {
    LogCapture log;
    RenderHelperPool pool(helperOptions());
    PendingRender slow(pool, test::wideTable(60'000));
    ASSERT_TRUE(helpersBecome(pool, 1));
    // An abort, not a SIGSEGV: under AddressSanitizer a SIGSEGV that arrives once the helper's
    // sanitizer runtime has started is reported and turned into exit status 1.
    ::kill(pool.helperProcesses().front(), SIGABRT);
    // The render in progress fails, and the log names the signal that ended its helper.
    EXPECT_EQ(slow.outcome(), outcomeOf(RenderOutcome::Kind::failed));
    EXPECT_THAT(log.lines(),
                ::testing::Contains(test::LogLine{LogLevel::error, "RenderHelper",
                                                  "The render helper ended unexpectedly (signal SIGABRT)"}));
    EXPECT_EQ(PendingRender(pool, "# next\n").outcome(), rendered("# next\n"));
}

TEST(RenderHelperPool, AHelperThatDiedWhileIdleIsReplacedWithoutLosingTheRender) {
    RenderHelperPool pool(helperOptions());
    EXPECT_EQ(PendingRender(pool, "# one\n").outcome(), rendered("# one\n"));
    const pid_t idle = pool.helperProcesses().front();
    ::kill(idle, SIGKILL);
    // The dead idle helper is found and replaced, and the render still succeeds.
    EXPECT_EQ(PendingRender(pool, "# two\n").outcome(), rendered("# two\n"));
    EXPECT_THAT(pool.helperProcesses(), ::testing::Not(::testing::Contains(idle)));
}

TEST(RenderHelperPool, DestroyingThePoolStopsItsRendersAndEndsItsHelpers) {
    auto pool = std::make_unique<RenderHelperPool>(helperOptions());
    PendingRender slow(*pool, test::wideTable(60'000));
    PendingRender other(*pool, test::wideTable(60'000));
    ASSERT_TRUE(helpersBecome(*pool, 2));
    const auto helpers = pool->helperProcesses();
    // Destroying the pool while both renders run ends both helpers and answers each pending render
    // as stopped.
    pool.reset();
    EXPECT_EQ(slow.outcome(), outcomeOf(RenderOutcome::Kind::stopped));
    EXPECT_EQ(other.outcome(), outcomeOf(RenderOutcome::Kind::stopped));
    for (const pid_t helper : helpers) EXPECT_FALSE(processExists(helper));
}

TEST(RenderHelperPool, WithoutItsProgramThePoolRendersInProcessAndSaysSoOnce) {
    LogCapture log;
    RenderHelperPool pool({.executable = "/nonexistent/inkwarden-render-helper"});
    // The missing program makes the pool render in this process; over two renders it writes a
    // single RenderHelper log line.
    EXPECT_EQ(PendingRender(pool, "# one\n").outcome(), rendered("# one\n"));
    EXPECT_EQ(PendingRender(pool, "# two\n").outcome(), rendered("# two\n"));
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const test::LogLine& line) { return line.category == "RenderHelper"; }),
              1);
}

}  // namespace
}  // namespace inkwarden
